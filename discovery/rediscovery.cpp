#include "discovery/rediscovery.h"

#include <algorithm>
#include <string>
#include <vector>

#include "discovery/probe_match.h"
#include "discovery/search_answers.h"
#include "link/trace.h"
#include "platform/clock.h"
#include "protocol/command_catalogue.h"
#include "protocol/command_routines.h"

namespace refloq::discovery {
namespace {

// The readiness query (FIRMWARE_TRANSFER 32, type 18, dwLength 0): true when
// it went through and wFWInfo is 0; dwLastErr is not examined.
bool AnswersReady(const link::DeviceAddress& address) {
  protocol::StatusReply reply{};
  const protocol::CommandBuffers buffers{reply.data(), nullptr, nullptr};
  return protocol::RunCommandOnce(
             address,
             protocol::BuildCommandBlock(protocol::kFirmwareReadinessQuery),
             buffers) &&
         protocol::DecodeDeviceStatus(reply.data()).wFWInfo ==
             protocol::SCANNER_STATUS_READY;
}

}  // namespace

std::optional<link::DeviceAddress> CollectMatchingDevice(
    DatagramSource& datagrams, const ListenWindow& window,
    std::string_view message_id, std::string_view wanted_id,
    std::string_view trace_path) {
  const std::string path(trace_path);
  const auto trace = [&](std::string_view line) {
    link::AppendTraceLine(line, path, 0);
  };
  std::vector<platform::Ipv4Address> asked;
  std::optional<link::DeviceAddress> found;
  const auto handle = [&](std::string_view answer) {
    const auto match = ParseProbeMatch(answer, message_id);
    if (!match || !IsScannerModel(match->model) || !match->endpoint_id) {
      return false;
    }
    const std::string braced = BracedEndpointId(*match->endpoint_id);
    trace("==>Search UUID is");
    trace(braced);
    if (braced != wanted_id) return false;
    if (!match->address ||
        match->address->size() > kMaxCandidateAddressLength) {
      return false;
    }
    trace("==>Search IP is");
    trace(*match->address);
    // Only a network scanner: "USB" or any other text is no candidate.
    const auto address = ReadIpv4Address(*match->address);
    if (!address || std::ranges::find(asked, address->ipv4()) != asked.end()) {
      return false;
    }
    asked.push_back(address->ipv4());
    if (!AnswersReady(*address)) return false;
    trace("==>connected IP and get status success ");
    found = address;
    return true;
  };
  ListenForAnswers(datagrams, window, handle);
  return found;
}

Result<link::DeviceAddress, SearchCause> RediscoverDevice(
    std::string_view wanted_id, const RediscoveryOptions& options) {
  if (!platform::StartSockets()) return Fail(SearchCause::kNoSockets);
  std::optional<std::uint32_t> end_tick;
  if (options.limit_ms) {
    end_tick = platform::Clock::TickCount() + *options.limit_ms;
  }
  std::optional<link::DeviceAddress> found;
  const Status<SearchCause> probed = RunProbeCycles(
      [&](std::string_view message_id, ProbeSocket& socket) {
        SocketDatagrams datagrams(socket);
        found =
            CollectMatchingDevice(datagrams, {socket.sent_at, end_tick},
                                  message_id, wanted_id, options.trace_path);
        return found ? CycleOutcome::kDone : CycleOutcome::kAgain;
      },
      end_tick);
  platform::StopSockets();
  if (!probed) return Fail(probed.cause());
  if (!found) return Fail(SearchCause::kNothingFound);
  return *found;
}

}  // namespace refloq::discovery

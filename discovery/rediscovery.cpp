/*
 * Looks for one scanner by its braced endpoint id: a handler filters each probe cycle's answers by
 * model, id and address, traces the steps to window.trace_path, and confirms the candidate with a
 * readiness query. The first ready match ends the cycle and, through kDone, every further cycle.
 */
#include "discovery/rediscovery.h"

#include <string>

#include "discovery/network_search.h"
#include "discovery/probe_match.h"
#include "link/trace.h"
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

bool CollectMatchingDevice(DiscoveryWindow& window, std::string_view message_id,
                           ProbeSocket& socket, std::string_view wanted_id,
                           link::DeviceAddress* found_at) {
  const auto trace = [&](std::string_view line) {
    link::AppendTraceLine(line, window.trace_path, 0);
  };
  const auto handle = [&](std::string_view answer) {
    const auto match = ParseProbeMatch(answer, message_id);
    // Returning false keeps the cycle listening: answers of other models or without an endpoint id
    // are passed over.
    if (!match || !IsScannerModel(match->model) || !match->endpoint_id) {
      return false;
    }
    const std::string braced = BracedEndpointId(*match->endpoint_id);
    trace("==>Search UUID is");
    trace(braced);
    // An exact text comparison, so a different case or missing braces do not match.
    if (braced != wanted_id) return false;
    if (!match->address ||
        match->address->size() > kMaxCandidateAddressLength) {
      return false;
    }
    trace("==>Search IP is");
    trace(*match->address);
    const auto address = link::DeviceAddress::Parse(*match->address);
    // The readiness query runs inside the handler, so the cycle waits on the scanner before it
    // reads further answers.
    if (!address || !AnswersReady(*address)) return false;
    trace("==>connected IP and get status success ");
    if (found_at != nullptr) *found_at = *address;
    return true;
  };
  bool found = false;
  ListenForAnswers(socket, handle, &found);
  return found;
}

bool RediscoverDevice(DiscoveryWindow& window, std::string_view wanted_id,
                      link::DeviceAddress* found_at) {
  if (!platform::StartSockets()) return false;
  bool ready = false;
  const bool probed = RunProbeCycles(
      window, [&](std::string_view message_id, ProbeSocket& socket) {
        ready = CollectMatchingDevice(window, message_id, socket, wanted_id,
                                      found_at);
        return ready ? CycleOutcome::kDone : CycleOutcome::kAgain;
      });
  platform::StopSockets();
  return probed && ready;
}

}  // namespace refloq::discovery

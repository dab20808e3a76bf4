#include "discovery/probe_exchange.h"

#include <string>

#include "discovery/local_address_list.h"
#include "discovery/message_id.h"
#include "discovery/probe_port.h"
#include "discovery/probe_template.h"
#include "platform/clock.h"

namespace refloq::discovery {

using platform::Clock;

ProbeSocket::~ProbeSocket() {
  if (handle != platform::kInvalidSocket) platform::CloseSocket(handle);
}

namespace {

// Binds to local and a drawn probe port, drawing again while the port is
// taken (another thread's probe may hold it).
bool BindProbePort(ProbeSocket& socket, const platform::Ipv4Address& local) {
  for (int draw = 0; draw < kProbePortDraws; ++draw) {
    const std::uint16_t port = DrawProbePort();
    if (platform::BindSocket(socket.handle, local, port)) {
      socket.port = port;
      return true;
    }
  }
  return false;
}

}  // namespace

std::int64_t SocketDatagrams::Receive(std::span<std::uint8_t> buffer,
                                      std::uint32_t wait_ms) {
  if (!socket_.listening) return -1;
  return platform::ReceiveFrom(socket_.handle, buffer.data(), buffer.size(),
                               wait_ms)
      .count;
}

Status<SearchCause> SendProbe(std::string_view message_id,
                              const platform::Ipv4Address& local,
                              ProbeSocket& socket) {
  const auto failed = Fail(SearchCause::kProbeFailed);
  socket.handle = platform::CreateUdpSocket();
  if (socket.handle == platform::kInvalidSocket) return failed;
  if (!BindProbePort(socket, local)) return failed;
  if (!platform::SetMulticastTtl(socket.handle, kProbeTtl)) return failed;
  // The probe leaves through the adapter of its local address.
  // (Best effort: without it the system's route chooses.)
  (void)platform::SetMulticastInterface(socket.handle, local);
  // Best effort: a smaller buffer still works for a smaller fleet.
  (void)platform::SetReceiveBufferSize(socket.handle, kReceiveBufferBytes);

  const auto probe = FillProbe(StoredProbeTemplate(), message_id);
  if (!probe) return Fail(SearchCause::kNoProbeTemplate);
  // Answers come to this socket; a socket that cannot join still sends the
  // probe, but its cycle ends without answers.
  socket.listening = platform::JoinMulticastGroup(
      socket.handle, kDiscoveryGroup, platform::kAnyAddress);

  socket.sent_at = Clock::TickCount();
  const std::int64_t sent =
      platform::SendTo(socket.handle, probe->data(), probe->size(),
                       kDiscoveryGroup, kDiscoveryPort);
  if (sent < static_cast<std::int64_t>(probe->size())) return failed;
  return {};
}

Status<SearchCause> RunProbeCycles(const CycleListener& listen,
                                   std::optional<std::uint32_t> end_tick) {
  for (const auto& local : ListLocalAddresses()) {
    const std::string message_id = NewMessageId();
    for (int cycle = 0; cycle < kCyclesPerAddress; ++cycle) {
      if (end_tick && TicksUntil(Clock::TickCount(), *end_tick) == 0) {
        return {};
      }
      ProbeSocket socket;
      if (auto sent = SendProbe(message_id, local, socket); !sent) return sent;
      const CycleOutcome next = listen(message_id, socket);
      if (next == CycleOutcome::kDone) return {};
      if (next == CycleOutcome::kNextAddress) break;
    }
  }
  return {};
}

}  // namespace refloq::discovery

#pragma once
// One probe and its answers.  Both travel through one UDP socket, bound to
// the local address and the probe port and joined to the WS-Discovery group
// before the probe leaves, so that no answer arrives while nothing listens.
// Its receive buffer holds the answers of a whole fleet, so none is dropped
// while the cycle reads the ones before.
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "discovery/answer_listener.h"
#include "discovery/search_results.h"
#include "platform/socket.h"

namespace refloq::discovery {

inline constexpr platform::Ipv4Address kDiscoveryGroup = {239, 255, 255, 250};
inline constexpr std::uint16_t kDiscoveryPort = 3702;
inline constexpr int kProbeTtl = 64;
// Room asked for in the listening socket: the answers of 200 scanners
// arriving within the same half second, with the kernel's overhead.  The
// system may grant less (Linux: net.core.rmem_max).
inline constexpr int kReceiveBufferBytes = 1 << 20;
// Probe ports tried when the drawn one is taken.
inline constexpr int kProbePortDraws = 10;
// Probe cycles at most per local address.
inline constexpr int kCyclesPerAddress = 15;

struct ProbeSocket {
  ProbeSocket() = default;
  ~ProbeSocket();
  ProbeSocket(const ProbeSocket&) = delete;
  ProbeSocket& operator=(const ProbeSocket&) = delete;

  platform::SocketHandle handle = platform::kInvalidSocket;
  std::uint16_t port = 0;
  // Joined to the group: the cycle can listen.
  bool listening = false;
  // Tick count when the probe left.
  std::uint32_t sent_at = 0;
};

// The datagrams arriving at a probe's socket; none when it cannot listen.
class SocketDatagrams final : public DatagramSource {
 public:
  explicit SocketDatagrams(ProbeSocket& socket) : socket_(socket) {}
  std::int64_t Receive(std::span<std::uint8_t> buffer,
                       std::uint32_t wait_ms) override;

 private:
  ProbeSocket& socket_;
};

// Opens `socket` on the local address and a drawn probe port, and sends the
// Probe with `message_id` from it to 239.255.255.250:3702.  Fails with
// kNoProbeTemplate when the template is missing, else kProbeFailed when the
// socket cannot be set up or the send falls short.
Status<SearchCause> SendProbe(std::string_view message_id,
                              const platform::Ipv4Address& local,
                              ProbeSocket& socket);

// What a cycle's listener asks for next.
enum class CycleOutcome { kAgain, kNextAddress, kDone };
// The listening part of one cycle, after its probe went out.
using CycleListener =
    std::function<CycleOutcome(std::string_view message_id, ProbeSocket&)>;

// For each local address in order, one new MessageID and up to 15 cycles
// of SendProbe and `listen`; no cycle starts after end_tick when one is
// given.  Fails with SendProbe's cause as soon as a probe cannot be sent.
Status<SearchCause> RunProbeCycles(
    const CycleListener& listen,
    std::optional<std::uint32_t> end_tick = std::nullopt);

}  // namespace refloq::discovery

#include "discovery/answer_listener.h"

#include <algorithm>
#include <vector>

#include "discovery/probe_match.h"
#include "platform/clock.h"

namespace refloq::discovery {

using platform::Clock;

std::uint32_t TicksUntil(std::uint32_t now, std::uint32_t end) {
  const auto left = static_cast<std::int32_t>(end - now);
  return left > 0 ? static_cast<std::uint32_t>(left) : 0;
}

bool ListenForAnswers(DatagramSource& source, const ListenWindow& window,
                      const AnswerHandler& handle) {
  // A datagram larger than an answer may be must not be cut to size and
  // read as a shorter one: receive into room for any datagram and skip it.
  std::vector<std::uint8_t> buffer(65536);
  const std::uint32_t min_end = window.sent_at + kMinListenMs;
  std::uint32_t end = window.sent_at + kMaxListenMs;
  if (window.end_tick && TicksUntil(*window.end_tick, end) > 0) {
    end = *window.end_tick;
  }
  for (;;) {
    const std::uint32_t now = Clock::TickCount();
    const std::uint32_t left = TicksUntil(now, end);
    if (left == 0) return false;
    const std::uint32_t wait =
        std::min(left, std::max(kQuietMs, TicksUntil(now, min_end)));
    const std::int64_t received = source.Receive(buffer, wait);
    if (received < 0) return false;
    const auto count = static_cast<std::size_t>(received);
    if (count == 0 || count > kAnswerBufferSize) continue;
    if (handle(AnswerText({buffer.data(), count}))) return true;
  }
}

}  // namespace refloq::discovery

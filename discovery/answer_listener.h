#pragma once
// The listening part of one probe cycle, over any source of datagrams (the
// probe's socket; a test's or a fuzzer's stream).
//
// A cycle lasts until at least 600 ms have passed since the probe left (a
// device may wait up to 500 ms before it answers a multicast probe) and
// after that until 300 ms pass without a datagram.  It never runs past 5 s
// after the probe, the time spent handling answers included, nor past the
// caller's own end: datagrams that keep coming cannot hold it open.  The
// handler that is running at the end finishes first.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

namespace refloq::discovery {

// Answers longer than this do not fit and are skipped.
inline constexpr std::size_t kAnswerBufferSize = 2500;
inline constexpr std::uint32_t kQuietMs = 300;
inline constexpr std::uint32_t kMinListenMs = 600;
inline constexpr std::uint32_t kMaxListenMs = 5000;

class DatagramSource {
 public:
  virtual ~DatagramSource() = default;
  // Receives one datagram into `buffer`, waiting at most wait_ms (scaled):
  // its size (which may exceed the buffer when it was cut), or -1 when none
  // came or the source cannot receive.
  virtual std::int64_t Receive(std::span<std::uint8_t> buffer,
                               std::uint32_t wait_ms) = 0;
};

// Handles one answer text (the datagram up to its first zero byte); true
// ends the cycle at once.
using AnswerHandler = std::function<bool(std::string_view answer)>;

// Tick counts a cycle keeps to: when its probe left, and the caller's own
// end (no new wait starts after it).
struct ListenWindow {
  std::uint32_t sent_at = 0;
  std::optional<std::uint32_t> end_tick;
};

// Runs one listening cycle; true when the handler ended it.
bool ListenForAnswers(DatagramSource& source, const ListenWindow& window,
                      const AnswerHandler& handle);

// Milliseconds from `now` to `end` (32-bit tick arithmetic); 0 once `end`
// has passed.
std::uint32_t TicksUntil(std::uint32_t now, std::uint32_t end);

}  // namespace refloq::discovery

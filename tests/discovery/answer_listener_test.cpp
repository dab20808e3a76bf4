// The listening loop of a cycle over scripted datagram streams, on a
// compressed clock: when it ends, and that a stream cannot hold it.
#include "discovery/answer_listener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "tests/discovery/support/time_scale.h"

namespace refloq::discovery {
namespace {

using platform::Clock;

// Hands out `datagram` every `pause_ms`, `limit` times, then reports that
// nothing came (after the wait asked for).
class Stream final : public DatagramSource {
 public:
  Stream(std::string datagram, std::uint32_t pause_ms, int limit)
      : datagram_(std::move(datagram)), pause_ms_(pause_ms), limit_(limit) {}

  std::int64_t Receive(std::span<std::uint8_t> buffer,
                       std::uint32_t wait_ms) override {
    if (sent_ == limit_) {
      Clock::Sleep(wait_ms);
      return -1;
    }
    Clock::Sleep(std::min(pause_ms_, wait_ms));
    if (pause_ms_ > wait_ms) return -1;
    ++sent_;
    const std::size_t count = std::min(buffer.size(), datagram_.size());
    std::memcpy(buffer.data(), datagram_.data(), count);
    return static_cast<std::int64_t>(datagram_.size());
  }
  int sent() const { return sent_; }
  bool ran_dry() const { return sent_ == limit_; }

 private:
  const std::string datagram_;
  const std::uint32_t pause_ms_;
  const int limit_;
  int sent_ = 0;
};

TEST(AnswerListenerTest, EndsAfterTheMinimumAndAQuietSpell) {
  struct Case {
    const char* name;
    std::uint32_t pause_ms;
    int datagrams;
    std::uint32_t at_least_ms;  // ticks the cycle lasts at least
  };
  const Case cases[] = {
      {"nothing comes", 50, 0, kMinListenMs},
      {"a few answers early", 50, 3, kMinListenMs},
      {"answers until 900 ms", 100, 9, 900 + kQuietMs},
  };
  testing::ScopedTimeScale scale(testing::kMissScale);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream stream("answer", c.pause_ms, c.datagrams);
    int handled = 0;
    const std::uint32_t sent_at = Clock::TickCount();
    EXPECT_FALSE(ListenForAnswers(stream, {sent_at, std::nullopt},
                                  [&](std::string_view answer) {
                                    EXPECT_EQ(answer, "answer");
                                    ++handled;
                                    return false;
                                  }));
    EXPECT_EQ(handled, c.datagrams);
    // A wait is handed to the system in whole real milliseconds: one of
    // them, kMissScale ticks, may be cut off.
    EXPECT_GE(Clock::TickCount() - sent_at,
              c.at_least_ms - static_cast<std::uint32_t>(testing::kMissScale));
  }
}

TEST(AnswerListenerTest, HandlerEndsTheCycleAndUnfitDatagramsAreSkipped) {
  testing::ScopedTimeScale scale(testing::kMissScale);
  for (const auto& [datagram, handled] :
       std::vector<std::pair<std::string, int>>{
           {"ours", 1},
           {std::string(kAnswerBufferSize + 1, 'x'), 0},
           {"", 0}}) {
    Stream stream(datagram, 10, 5);
    int calls = 0;
    const bool ended =
        ListenForAnswers(stream, {Clock::TickCount(), std::nullopt},
                         [&](std::string_view) { return ++calls == 1; });
    EXPECT_EQ(ended, handled == 1);
    EXPECT_EQ(calls, handled);
  }
}

// The fault this guards against: handling time was not counted, so answers
// that each take a while to handle (a status query) kept a cycle open for
// as long as they came.  Each handling here takes 400 ticks; a cycle of at
// most 5000 ticks handles at most 13 of them, and ends while the stream
// still has thousands to give.
TEST(AnswerListenerTest, AStreamOfSlowAnswersCannotHoldTheCycle) {
  constexpr std::uint32_t kHandlingMs = 400;
  struct Case {
    const char* name;
    std::optional<std::uint32_t> end_after_ms;
    std::uint32_t bound_ms;
  };
  const Case cases[] = {
      {"the cycle's own limit", std::nullopt, kMaxListenMs},
      {"the caller's end first", 1500, 1500},
      {"the caller's end after the cycle's", 9000, kMaxListenMs},
  };
  testing::ScopedTimeScale scale(testing::kMissScale);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Stream stream("answer", 1, 5000);
    const std::uint32_t sent_at = Clock::TickCount();
    ListenWindow window{sent_at, std::nullopt};
    if (c.end_after_ms) window.end_tick = sent_at + *c.end_after_ms;
    int handled = 0;
    EXPECT_FALSE(ListenForAnswers(stream, window, [&](std::string_view) {
      ++handled;
      Clock::Sleep(kHandlingMs);
      return false;
    }));
    const std::uint32_t took = Clock::TickCount() - sent_at;
    EXPECT_FALSE(stream.ran_dry()) << "the stream was still running";
    EXPECT_GE(took, c.bound_ms) << "ended at its bound, not before";
    EXPECT_LE(handled, static_cast<int>(c.bound_ms / kHandlingMs) + 1);
  }
}

TEST(AnswerListenerTest, TicksUntilWrapsWithTheTickCount) {
  EXPECT_EQ(TicksUntil(100, 350), 250u);
  EXPECT_EQ(TicksUntil(350, 100), 0u);
  EXPECT_EQ(TicksUntil(0xFFFFFF00u, 0x100u), 0x200u);
  EXPECT_EQ(TicksUntil(0x100u, 0xFFFFFF00u), 0u);
}

}  // namespace
}  // namespace refloq::discovery

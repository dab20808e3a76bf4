// The process's interrupt and termination requests reach the watcher's
// function, on a thread that is not the signal handler, and not the
// process's end; after the watcher the handling it found is back.
#include "platform/interrupt_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace refloq::platform {
namespace {

bool WaitFor(const std::atomic<int>& count, int wanted) {
  for (int i = 0; i < 500 && count.load() < wanted; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return count.load() >= wanted;
}

TEST(InterruptWatch, SigintSigtermAndSighupCallTheWatcherOncePerRequest) {
  std::atomic<int> requests{0};
  std::atomic<bool> other_thread{true};
  const auto test_thread = std::this_thread::get_id();
  {
    InterruptWatch watch([&] {
      if (std::this_thread::get_id() == test_thread) other_thread = false;
      ++requests;
    });
    ASSERT_TRUE(watch.active());
    InterruptWatch second([] {});
    EXPECT_FALSE(second.active()) << "one watcher at a time";
    std::raise(SIGINT);
    EXPECT_TRUE(WaitFor(requests, 1));
    std::raise(SIGTERM);
    EXPECT_TRUE(WaitFor(requests, 2));
    std::raise(SIGHUP);  // the session dropped
    EXPECT_TRUE(WaitFor(requests, 3));
  }
  EXPECT_EQ(requests.load(), 3);
  EXPECT_TRUE(other_thread.load());
  // The handling found before is back: an ignored signal stays ignored.
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    const auto previous = std::signal(signal, SIG_IGN);
    {
      InterruptWatch watch([] {});
    }
    EXPECT_EQ(std::signal(signal, previous), SIG_IGN) << signal;
  }
}

}  // namespace
}  // namespace refloq::platform

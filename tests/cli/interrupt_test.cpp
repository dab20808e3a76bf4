// Ctrl-C during `update`: a stop before the image leaves every scanner
// unlocked and unwritten; a stop while the image is on its way lets that
// job finish intact and says so; a second request ends at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#endif

#include "cli/exit_code.h"
#include "cli/interrupts.h"
#include "platform/console.h"
#include "platform/interrupt_watch.h"
#include "protocol/command_catalogue.h"
#include "tests/cli/support/cli_fleet.h"
#include "tests/cli/support/cli_runner.h"
#include "tests/cli/support/temp_file.h"

namespace refloq::cli {
namespace {

using testing::CliFleet;
using testing::FleetAddress;
using testing::FleetUpdateArgs;
using testing::LastTextOf;
using testing::PackageFile;
using testing::RunCli;
using testing::TestStartup;
using testing::UpdatableScanners;

const std::string kCancelled = "Cancelled, FW Update Aborted.";
const std::string kNotStarted = "Not Started, FW Update Aborted.";

// Raises one interrupt when scanner `i` receives the first block of
// `command`.
void InterruptAt(CliFleet& fleet, int i,
                 const protocol::CommandDefinition& command,
                 Interrupts& interrupts) {
  auto once = std::make_shared<std::once_flag>();
  fleet.engine(i).SetObserver(
      [once, command, &interrupts](const sim::WireEntry& entry) {
        if (entry.kind != sim::WireEntry::Kind::kBlock ||
            entry.block.bCommand != command.bCommand ||
            entry.block.wParameter != command.wParameter) {
          return;
        }
        std::call_once(*once, [&interrupts] { interrupts.Raise(); });
      });
}

TEST(Interrupt, AStopBeforeTheImageLeavesEveryScannerUnlockedAndUnwritten) {
  constexpr int kCount = 3;
  CliFleet fleet(UpdatableScanners(kCount), testing::kUnlockCheckScale);
  std::atomic<int> ended_at_once{0};
  Interrupts interrupts([&] { ++ended_at_once; });
  // At the UUID read that follows the lock: the job holds the lock and has
  // not sent its image.  (Raised at the lock's own block, the observer would
  // hold up the simulator's reading of the key, so that the job's unlock
  // could overtake the key it unlocks.)
  InterruptAt(fleet, 0, protocol::kGetUuidFromNvram, interrupts);
  Startup startup = TestStartup();
  startup.interrupts = &interrupts;
  PackageFile package;

  const auto result = RunCli(FleetUpdateArgs(package, kCount), "", startup);
  EXPECT_EQ(result.code, kExitFailed);
  EXPECT_EQ(ended_at_once.load(), 0);
  EXPECT_NE(result.err.find("stopping:"), std::string::npos) << result.err;
  const auto record = fleet.engine(0).Record();
  EXPECT_TRUE(std::any_of(record.begin(), record.end(), [](const auto& e) {
    return e.kind == sim::WireEntry::Kind::kBlock &&
           e.block.bCommand == protocol::kRsLockScanner.bCommand &&
           e.block.wParameter == protocol::kRsLockScanner.wParameter;
  })) << "the stop came after the lock";
  EXPECT_EQ(LastTextOf(result.out, FleetAddress(0)), kCancelled);
  for (int i = 0; i < kCount; ++i) {
    const std::string last = LastTextOf(result.out, FleetAddress(i));
    EXPECT_TRUE(last == kCancelled || last == kNotStarted) << i << ": " << last;
    const sim::ScannerState state = fleet.SettledState(i);
    EXPECT_FALSE(state.lock_key.has_value()) << "left locked: " << i;
    EXPECT_EQ(state.refused_unlocks, 0u) << i;
    EXPECT_TRUE(state.shell_commands.empty()) << i;
    EXPECT_TRUE(state.images.empty()) << i;
  }
  EXPECT_NE(result.err.find("0 of 3 scanners updated"), std::string::npos)
      << result.err;
}

TEST(Interrupt, AStopWhileTheImageIsOnItsWayLetsThatJobFinishIntact) {
  CliFleet fleet(UpdatableScanners(2));
  Interrupts interrupts([] { FAIL() << "ended at once"; });
  InterruptAt(fleet, 0, protocol::kFirmwareTransferUpdate, interrupts);
  Startup startup = TestStartup();
  startup.interrupts = &interrupts;
  PackageFile package;

  const auto result = RunCli(FleetUpdateArgs(package, 2), "", startup);
  EXPECT_EQ(LastTextOf(result.out, FleetAddress(0)), "Success.")
      << result.out << result.err;
  EXPECT_NE(result.err.find(FleetAddress(0) +
                            ": the image is on its way; this job runs to its "
                            "end"),
            std::string::npos)
      << result.err;
  // The second scanner was either past its last safe point too, or stopped
  // before it: never half written, never left locked.
  bool anything_cancelled = false;
  for (int i = 0; i < 2; ++i) {
    const sim::ScannerState state = fleet.SettledState(i);
    EXPECT_FALSE(state.lock_key.has_value()) << i;
    if (LastTextOf(result.out, FleetAddress(i)) == "Success.") {
      ASSERT_EQ(state.images.size(), 1u) << i;
      EXPECT_EQ(state.images[0].sha256, package.sha256()) << i;
    } else {
      anything_cancelled = true;
      EXPECT_TRUE(state.images.empty()) << i;
    }
  }
  EXPECT_EQ(result.code, anything_cancelled ? kExitFailed : kExitDone);
}

TEST(Interrupt, TheSecondRequestOrOneWithoutAStopEndsAtOnce) {
  int stops = 0;
  int ends = 0;
  Interrupts interrupts([&] { ++ends; });
  interrupts.Raise();  // no command has a stop
  EXPECT_EQ(ends, 1);
  Interrupts during_update([&] { ++ends; });
  {
    Interrupts::StopScope scope(&during_update, [&] { ++stops; });
    during_update.Raise();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(ends, 1);
    during_update.Raise();
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(ends, 2);
  }
}

#ifndef _WIN32
// The process's own signals, through the watcher main() installs: each
// request reaches the command's stop as Ctrl-C does.  The observer that
// sends the signal holds the scanner's reply until the stop is in place, as
// InterruptAt does.
class SignalFeed {
 public:
  explicit SignalFeed(Interrupts& interrupts)
      : watch_([this, &interrupts] {
          interrupts.Raise();
          std::lock_guard lock(mutex_);
          ++handled_;
          handled_cv_.notify_all();
        }) {}

  bool active() const { return watch_.active(); }

  void SignalAt(CliFleet& fleet, int i,
                const protocol::CommandDefinition& command, int signal) {
    auto once = std::make_shared<std::once_flag>();
    fleet.engine(i).SetObserver(
        [this, once, command, signal](const sim::WireEntry& entry) {
          if (entry.kind != sim::WireEntry::Kind::kBlock ||
              entry.block.bCommand != command.bCommand ||
              entry.block.wParameter != command.wParameter) {
            return;
          }
          std::call_once(*once, [this, signal] {
            kill(getpid(), signal);
            std::unique_lock lock(mutex_);
            handled_cv_.wait(lock, [this] { return handled_ > 0; });
          });
        });
  }

 private:
  std::mutex mutex_;
  std::condition_variable handled_cv_;
  int handled_ = 0;
  platform::InterruptWatch watch_;
};

// A dropped session (SIGHUP) stops a run as SIGTERM and Ctrl-C do: before
// the image every scanner is left unlocked and unwritten; an image on its
// way is finished whole.
TEST(Interrupt, SignalsStopTheRunAtItsNextSafePoint) {
  const struct {
    const char* name;
    int signal;
    bool during_image;
  } cases[] = {
      {"SIGHUP before the image", SIGHUP, false},
      {"SIGHUP during the image", SIGHUP, true},
      {"SIGTERM before the image", SIGTERM, false},
      {"SIGTERM during the image", SIGTERM, true},
      {"SIGINT during the image", SIGINT, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    constexpr int kCount = 2;
    // Before the image the unlock is checked (a gentle scale); during it,
    // the update's timeline runs to its end (the fixture's scale).
    CliFleet fleet = c.during_image ? CliFleet(UpdatableScanners(kCount))
                                    : CliFleet(UpdatableScanners(kCount),
                                               testing::kUnlockCheckScale);
    std::atomic<int> ended_at_once{0};
    Interrupts interrupts([&] { ++ended_at_once; });
    SignalFeed feed(interrupts);
    ASSERT_TRUE(feed.active());
    feed.SignalAt(fleet, 0,
                  c.during_image ? protocol::kFirmwareTransferUpdate
                                 : protocol::kGetUuidFromNvram,
                  c.signal);
    Startup startup = TestStartup();
    startup.interrupts = &interrupts;
    PackageFile package;

    const auto result = RunCli(FleetUpdateArgs(package, kCount), "", startup);
    EXPECT_EQ(ended_at_once.load(), 0);
    EXPECT_NE(result.err.find("stopping:"), std::string::npos) << result.err;
    EXPECT_EQ(LastTextOf(result.out, FleetAddress(0)),
              c.during_image ? "Success." : kCancelled)
        << result.out;
    bool anything_stopped = false;
    for (int i = 0; i < kCount; ++i) {
      const std::string last = LastTextOf(result.out, FleetAddress(i));
      const sim::ScannerState state = fleet.SettledState(i);
      EXPECT_FALSE(state.lock_key.has_value()) << "left locked: " << i;
      if (last == "Success.") {
        ASSERT_EQ(state.images.size(), 1u) << i;
        EXPECT_EQ(state.images[0].sha256, package.sha256()) << i;
      } else {
        anything_stopped = true;
        EXPECT_TRUE(last == kCancelled || last == kNotStarted) << i << last;
        EXPECT_TRUE(state.images.empty()) << i;
      }
    }
    EXPECT_EQ(result.code, anything_stopped ? kExitFailed : kExitDone);
  }
}

// `refloq-cli update ... | head`: standard output closes while images are
// on their way; the run goes on to its end, every image whole, and its
// report says so.
TEST(Interrupt, AClosedOutputDropsTheLinesAndTheRunGoesOn) {
  constexpr int kCount = 2;
  CliFleet fleet(UpdatableScanners(kCount));
  PackageFile package;
  testing::TempFile report;
  platform::KeepRunningWhenOutputCloses();
  int pipe_ends[2];
  ASSERT_EQ(pipe(pipe_ends), 0);
  std::cout.flush();
  const int saved_out = dup(STDOUT_FILENO);
  // The reader goes away at the first image, as `head` does after a line.
  auto once = std::make_shared<std::once_flag>();
  fleet.engine(0).SetObserver([&, once](const sim::WireEntry& entry) {
    if (entry.kind == sim::WireEntry::Kind::kBlock &&
        entry.block.bCommand == protocol::kFirmwareTransferUpdate.bCommand &&
        entry.block.wParameter ==
            protocol::kFirmwareTransferUpdate.wParameter) {
      std::call_once(*once, [&] { close(pipe_ends[0]); });
    }
  });
  dup2(pipe_ends[1], STDOUT_FILENO);
  close(pipe_ends[1]);

  std::istringstream in;
  std::ostringstream err;
  CliIo io{in, std::cout, err, false, false};
  const int code =
      cli::Run(FleetUpdateArgs(package, kCount, {"--report", report.path()}),
               io, TestStartup());
  std::cout.flush();
  const bool output_failed = std::cout.bad();

  dup2(saved_out, STDOUT_FILENO);
  close(saved_out);
  std::cout.clear();
  std::clearerr(stdout);
  std::signal(SIGPIPE, SIG_DFL);

  EXPECT_TRUE(output_failed) << "the output never closed";
  EXPECT_EQ(code, kExitDone) << err.str();
  for (int i = 0; i < kCount; ++i) {
    const sim::ScannerState state = fleet.SettledState(i);
    ASSERT_EQ(state.images.size(), 1u) << i;
    EXPECT_EQ(state.images[0].sha256, package.sha256()) << i;
    EXPECT_FALSE(state.lock_key.has_value()) << i;
  }
  const auto written = nlohmann::json::parse(report.Read(), nullptr, false);
  ASSERT_TRUE(written.is_object()) << report.Read();
  for (const auto& scanner : written.at("scanners")) {
    EXPECT_EQ(scanner.at("outcome"), "updated") << scanner.dump();
  }
}
#endif

}  // namespace
}  // namespace refloq::cli

// Ctrl-C during `update`: a stop before the image leaves every scanner
// unlocked and unwritten; a stop while the image is on its way lets that
// job finish intact and says so; a second request ends at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "cli/exit_code.h"
#include "cli/interrupts.h"
#include "protocol/command_catalogue.h"
#include "tests/cli/support/cli_fleet.h"
#include "tests/cli/support/cli_runner.h"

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

}  // namespace
}  // namespace refloq::cli

// `update` on a fleet: jobs in waves (--max-parallel), a failure threshold
// (--max-failures), the report of the run (--report) against what the
// simulated scanners received, the retry of its failures
// (--retry-failed), and the dry run (--dry-run).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>

#include "cli/exit_code.h"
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
using testing::Lines;
using testing::PackageFile;
using testing::RunCli;
using testing::TempFile;
using testing::UpdatableScanner;
using testing::UpdatableScanners;

// Scans the whole wire record for a block whose command byte and parameter both match; entries of
// other kinds are ignored.
bool Received(const sim::DeviceEngine& engine,
              const protocol::CommandDefinition& command) {
  const auto record = engine.Record();
  return std::any_of(record.begin(), record.end(), [&](const auto& entry) {
    return entry.kind == sim::WireEntry::Kind::kBlock &&
           entry.block.bCommand == command.bCommand &&
           entry.block.wParameter == command.wParameter;
  });
}

// For each scanner, when it received its lock and when its firmware
// command: the span of its job up to the image as the simulator sees it
// (without a limit these spans of all four jobs overlap).
class JobSpans {
 public:
  // Each engine's observer stamps the time of the lock block as its job's start and the time of
  // the firmware transfer block as its end, keyed by scanner index; a second receipt overwrites
  // the stamp.
  explicit JobSpans(CliFleet& fleet, int count) {
    for (int i = 0; i < count; ++i) {
      fleet.engine(i).SetObserver([this, i](const sim::WireEntry& entry) {
        if (entry.kind != sim::WireEntry::Kind::kBlock) return;
        const auto now = std::chrono::steady_clock::now();
        // The observers and MostAtOnce share spans_, so each access holds the mutex.
        std::lock_guard lock(mutex_);
        if (entry.block.bCommand == protocol::kRsLockScanner.bCommand &&
            entry.block.wParameter == protocol::kRsLockScanner.wParameter) {
          spans_[i].first = now;
        }
        if (entry.block.bCommand ==
                protocol::kFirmwareTransferUpdate.bCommand &&
            entry.block.wParameter ==
                protocol::kFirmwareTransferUpdate.wParameter) {
          spans_[i].second = now;
        }
      });
    }
  }
  // The most jobs whose spans overlap at one moment.
  int MostAtOnce() const {
    // A sweep: each span adds +1 at its start and -1 at its end, and the running sum's peak is the
    // answer.
    std::lock_guard lock(mutex_);
    std::vector<std::pair<std::chrono::steady_clock::time_point, int>> edges;
    for (const auto& [scanner, span] : spans_) {
      // Scanners that never received a lock have no span and are skipped.
      if (span.first == std::chrono::steady_clock::time_point{}) continue;
      edges.push_back({span.first, +1});
      edges.push_back({span.second, -1});
    }
    // Pairs with equal times sort by their second value, so -1 comes first: spans [1,3], [2,4] and
    // [3,5] give sums 1, 2, 1, 2, 1, 0 and a peak of 2, not 3.
    std::sort(edges.begin(), edges.end());  // an end before a start
    int now = 0;
    int most = 0;
    for (const auto& edge : edges) most = std::max(most, now += edge.second);
    return most;
  }

 private:
  // Mutable so that the const MostAtOnce can still lock it.
  mutable std::mutex mutex_;
  std::map<int, std::pair<std::chrono::steady_clock::time_point,
                          std::chrono::steady_clock::time_point>>
      spans_;
};

TEST(FleetUpdate, MaxParallelKeepsTheSimulatorBelowTwoJobsAtOnce) {
  constexpr int kCount = 4;
  CliFleet fleet(UpdatableScanners(kCount));
  // Set up before RunCli so that every block the run sends is observed.
  JobSpans spans(fleet, kCount);
  PackageFile package;
  const auto result =
      RunCli(FleetUpdateArgs(package, kCount, {"--max-parallel", "2"}));
  EXPECT_EQ(result.code, kExitDone) << result.out << result.err;
  // Exactly 2 shows both that the limit holds and that two jobs did run together.
  EXPECT_EQ(spans.MostAtOnce(), 2);
  for (int i = 0; i < kCount; ++i) {
    EXPECT_EQ(fleet.engine(i).State().images.size(), 1u) << i;
  }
}

TEST(FleetUpdate, AfterMaxFailuresNoJobStartsAndTheReportSaysHowEachEnded) {
  // Ten scanners, two refuse the image; one job at a time, so that the
  // first failure is in before the next start.
  constexpr int kCount = 10;
  std::vector<sim::ScannerSetup> setups = UpdatableScanners(kCount);
  // Scanners 1 and 6 answer the image with this error, so their jobs fail.
  setups[1].timeline->image_reply_error = 0x7001;
  setups[6].timeline->image_reply_error = 0x7001;
  CliFleet fleet(setups);
  PackageFile package;
  TempFile report;
  const auto result =
      RunCli(FleetUpdateArgs(package, kCount,
                             {"--max-parallel", "1", "--max-failures", "1",
                              "--report", report.path()}));
  // With one job at a time and --max-failures 1, the failure of scanner 1 stops the run: scanners
  // 2 to 9 never get a lock and are reported as not started.
  EXPECT_EQ(result.code, kExitFailed) << result.out << result.err;
  for (int i = 2; i < kCount; ++i) {
    EXPECT_FALSE(Received(fleet.engine(i), protocol::kRsLockScanner))
        << "a job started after the failure: " << i;
    EXPECT_EQ(LastTextOf(result.out, FleetAddress(i)),
              "Not Started, FW Update Aborted.");
  }

  // Parsed without exceptions: a malformed report becomes a discarded value, which the is_object
  // check turns into a failure that shows the file.
  const auto document = nlohmann::json::parse(report.Read(), nullptr, false);
  ASSERT_TRUE(document.is_object()) << report.Read();
  EXPECT_EQ(document.at("package").at("sha256"), package.sha256());
  EXPECT_EQ(document.at("dry_run"), false);
  EXPECT_LE(document.at("started").get<std::string>(),
            document.at("ended").get<std::string>());
  const auto& scanners = document.at("scanners");
  ASSERT_EQ(scanners.size(), static_cast<std::size_t>(kCount));
  for (int i = 0; i < kCount; ++i) {
    const auto& scanner = scanners.at(static_cast<std::size_t>(i));
    const sim::ScannerState state = fleet.engine(i).State();
    EXPECT_EQ(scanner.at("address"), FleetAddress(i));
    EXPECT_EQ(scanner.at("uuid"), state.uuid_text) << i;
    EXPECT_EQ(scanner.at("version_before"), "2.30") << i;
    EXPECT_EQ(scanner.at("text"), LastTextOf(result.out, FleetAddress(i)));
    // The outcome against what the scanner holds.
    const std::string outcome = scanner.at("outcome");
    // Scanner 0 finished first, scanner 1 failed and the rest never started; each outcome is
    // matched against the images the simulator holds.
    if (i == 0) {
      EXPECT_EQ(outcome, "updated");
      ASSERT_EQ(state.images.size(), 1u);
      EXPECT_EQ(state.images[0].sha256, package.sha256());
      EXPECT_EQ(scanner.at("version_after"), "2.30");
      EXPECT_TRUE(scanner.at("started").is_string());
      EXPECT_LE(scanner.at("started").get<std::string>(),
                scanner.at("ended").get<std::string>());
    } else if (i == 1) {
      EXPECT_EQ(outcome, "failed");
      EXPECT_TRUE(scanner.at("version_after").is_null());
    } else {
      EXPECT_EQ(outcome, "not-started") << i;
      EXPECT_TRUE(state.images.empty()) << i;
    }
  }

  // The retry runs the nine that were not updated, except the one whose
  // UUID has changed since; scanners 1 and 6 still refuse their image.
  const std::string moved = sim::NumberedUuidText(99);
  fleet.engine(4).UpdateState(
      [&](sim::ScannerState& state) { state.uuid_text = moved; });
  const auto retry = RunCli(
      {"update", "--package", package.path(), "--retry-failed", report.path()});
  EXPECT_EQ(retry.code, kExitFailed) << retry.out << retry.err;
  EXPECT_NE(LastTextOf(retry.out, FleetAddress(4)).find("skipped:"),
            std::string::npos)
      << retry.out;
  EXPECT_TRUE(fleet.engine(4).State().images.empty());
  // Scanner 0, updated according to the report, is left out of the retry: it gets no new image and
  // no text.
  EXPECT_EQ(fleet.engine(0).State().images.size(), 1u) << "not run again";
  EXPECT_EQ(LastTextOf(retry.out, FleetAddress(0)), "");
  for (int i : {1, 6}) {
    EXPECT_EQ(LastTextOf(retry.out, FleetAddress(i)),
              "Send FW Failed, FW Update Aborted.");
  }
  for (int i = 2; i < kCount; ++i) {
    if (i == 4 || i == 6) continue;
    EXPECT_EQ(LastTextOf(retry.out, FleetAddress(i)), "Success.") << i;
    EXPECT_EQ(fleet.engine(i).State().images.size(), 1u) << i;
  }
  EXPECT_NE(retry.err.find("6 of 8 scanners updated"), std::string::npos)
      << retry.err;
}

TEST(FleetUpdate, ADryRunChecksEveryScannerAndChangesNone) {
  std::vector<sim::ScannerSetup> setups = {
      UpdatableScanner(0), UpdatableScanner(1), UpdatableScanner(2)};
  setups[1].state.downgrade_permission = 0;  // 2.30 of 2018-05-27: refused
  setups[2].state.status.bSleep = 1;         // wakes after a while
  setups[2].timeline->wake_after_ms = 3000;
  CliFleet fleet(setups, testing::kUnlockCheckScale);
  PackageFile package;
  const auto all = RunCli(FleetUpdateArgs(package, 3, {"--dry-run"}));
  // One refusal makes the whole dry run end with kExitFailed, while the other two scanners are
  // still checked.
  EXPECT_EQ(all.code, kExitFailed) << "one would be refused";
  const std::string would = "Checked, Ready for the Update.";
  EXPECT_EQ(LastTextOf(all.out, FleetAddress(0)), would);
  EXPECT_EQ(LastTextOf(all.out, FleetAddress(1)),
            "Firmware Update Unsuccessful Cannot downgrade firmware");
  EXPECT_EQ(LastTextOf(all.out, FleetAddress(2)), would);
  EXPECT_NE(all.err.find("2 of 3 scanners would be updated"), std::string::npos)
      << all.err;
  for (int i = 0; i < 3; ++i) {
    // A dry run leaves each scanner having received a lock and an unlock, with no lock key held,
    // no shell command and no image.
    const sim::ScannerState state = fleet.SettledState(i);
    EXPECT_TRUE(Received(fleet.engine(i), protocol::kRsLockScanner)) << i;
    EXPECT_TRUE(Received(fleet.engine(i), protocol::kRefloqUnlockScanner)) << i;
    EXPECT_FALSE(state.lock_key.has_value()) << "left locked: " << i;
    EXPECT_TRUE(state.shell_commands.empty()) << i;
    EXPECT_TRUE(state.images.empty()) << i;
  }
  // Naming only the scanner that would pass gives kExitDone.
  const auto passing = RunCli(
      {"update", "--package", package.path(), "--dry-run", FleetAddress(0)});
  EXPECT_EQ(passing.code, kExitDone) << passing.out << passing.err;
}

TEST(FleetUpdate, ATraceLogsEachStepWithItsTimeAddressAndRow) {
  auto setup = UpdatableScanner(0);
  // The image is refused, so the trace ends with a failure text.
  setup.timeline->image_reply_error = 0x7001;
  CliFleet fleet({setup});
  PackageFile package;
  TempFile trace;
  const auto result =
      RunCli(FleetUpdateArgs(package, 1, {"--trace", trace.path()}));
  EXPECT_EQ(result.code, kExitFailed);
  const auto lines = Lines(trace.Read());
  ASSERT_FALSE(lines.empty());
  bool lock_step = false;
  // Each trace line holds the time, address, row and text, separated by tabs; the time ends in Z
  // and the only scanner has row 0.
  for (const std::string& line : lines) {
    // TIME, ADDRESS, ROW, LINE.
    const auto first = line.find('\t');
    ASSERT_NE(first, std::string::npos) << line;
    EXPECT_EQ(line[first - 1], 'Z') << line;
    // FleetAddress(0).size() + 3 covers the address, the row 0 and the two tabs around it.
    EXPECT_EQ(line.substr(first + 1, FleetAddress(0).size() + 3),
              FleetAddress(0) + "\t0\t")
        << line;
    lock_step = lock_step || line.find("==>Send RS_LOCK_SCANNER cmd start") !=
                                 std::string::npos;
  }
  EXPECT_TRUE(lock_step);
  // The last line records the failure text the run ended with.
  EXPECT_NE(lines.back().find("\ttext: Send FW Failed, FW Update Aborted."),
            std::string::npos)
      << lines.back();

  // A path beneath the trace file, which is no folder, cannot be opened, and the run ends as a
  // usage error.
  const auto unwritable = RunCli(FleetUpdateArgs(
      package, 1, {"--trace", trace.path() + "/no/such/folder/trace.log"}));
  EXPECT_EQ(unwritable.code, kExitUsage);
}

}  // namespace
}  // namespace refloq::cli

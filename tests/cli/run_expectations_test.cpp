// What an update run is held to: the version the package brings (a
// scanner already there gets no job, an updated one must report it after
// its restart), the payload's SHA-256 an approval named, and a deadline
// after which no job starts.
#include "cli/run_expectations.h"

#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>

#include "cli/exit_code.h"
#include "protocol/command_catalogue.h"
#include "protocol/device_records.h"
#include "tests/cli/support/cli_fleet.h"
#include "tests/cli/support/cli_runner.h"
#include "tests/cli/support/temp_file.h"

namespace refloq::cli {
namespace {

using testing::CliFleet;
using testing::FleetAddress;
using testing::FleetUpdateArgs;
using testing::JsonLines;
using testing::LastTextOf;
using testing::PackageFile;
using testing::RunCli;
using testing::TempFile;
using testing::UpdatableScanner;

// Reports whether the engine's wire record holds a block with the lock command's bCommand and
// wParameter; data entries never count.
bool Locked(const sim::DeviceEngine& engine) {
  for (const sim::WireEntry& entry : engine.Record()) {
    if (entry.kind == sim::WireEntry::Kind::kBlock &&
        entry.block.bCommand == protocol::kRsLockScanner.bCommand &&
        entry.block.wParameter == protocol::kRsLockScanner.wParameter) {
      return true;
    }
  }
  return false;
}

TEST(RunExpectations,
     ExpectedVersionLeavesCurrentScannersAloneAndVerifiesTheRest) {
  // 0 is at 2.31 already; 1 comes back at 2.31; 2 comes back at 2.30.
  std::vector<sim::ScannerSetup> setups = {
      UpdatableScanner(0), UpdatableScanner(1), UpdatableScanner(2)};
  // Scanner 0 already runs the expected version, so it must come out current.
  setups[0].state.firmware_info.version = protocol::MakeVersion(2, 31);
  // Scanner 1's timeline reports 2.31 after the update; scanner 2 keeps the default, which the
  // test expects to show as 2.30.
  setups[1].timeline->version_after_update = protocol::MakeVersion(2, 31);
  CliFleet fleet(setups);
  PackageFile package;
  TempFile report;
  const auto result = RunCli(FleetUpdateArgs(
      package, 3, {"--expect-version", "2.31", "--report", report.path()}));
  // One scanner at the wrong version after its restart makes the whole run fail.
  EXPECT_EQ(result.code, kExitFailed) << result.out << result.err;
  EXPECT_EQ(LastTextOf(result.out, FleetAddress(0)),
            "Current, firmware version 2.31.");
  EXPECT_EQ(LastTextOf(result.out, FleetAddress(1)), "Success.");
  EXPECT_EQ(LastTextOf(result.out, FleetAddress(2)),
            "Updated, but it reports version 2.30 after its restart, not "
            "2.31.");
  // A current scanner is neither locked nor sent an image.
  EXPECT_FALSE(Locked(fleet.engine(0))) << "a current scanner is not locked";
  EXPECT_TRUE(fleet.engine(0).State().images.empty());
  EXPECT_EQ(fleet.engine(1).State().images.size(), 1u);

  // Parsing with no callback and exceptions off yields a discarded value for a broken file, which
  // fails is_object and prints the file.
  const auto document = nlohmann::json::parse(report.Read(), nullptr, false);
  ASSERT_TRUE(document.is_object()) << report.Read();
  EXPECT_EQ(document.at("expected_version"), "2.31");
  // The outcomes follow the order in which the scanners were given.
  const char* outcomes[] = {"current", "updated", "failed"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(
        document.at("scanners").at(static_cast<std::size_t>(i)).at("outcome"),
        outcomes[i])
        << i;
  }

  // A second run finds every scanner that took the image current.
  const auto again =
      RunCli({"update", "--package", package.path(), "--expect-version", "2.31",
              FleetAddress(0), FleetAddress(1)});
  // Both scanners now report 2.31, so the run ends done and sends scanner 1 nothing new.
  EXPECT_EQ(again.code, kExitDone) << again.out << again.err;
  EXPECT_EQ(fleet.engine(1).State().images.size(), 1u) << "not sent again";
  EXPECT_NE(again.err.find("0 of 2 scanners updated, 2 current"),
            std::string::npos)
      << again.err;
}

// With --expect-version, inventory marks a scanner at that version "current" and any other
// "update".
TEST(RunExpectations, InventoryCallsAScannerAtTheExpectedVersionCurrent) {
  std::vector<sim::ScannerSetup> setups = {UpdatableScanner(0),
                                           UpdatableScanner(1)};
  setups[0].state.firmware_info.version = protocol::MakeVersion(2, 31);
  CliFleet fleet(setups);
  const auto result = RunCli({"--json", "inventory", "--expect-version", "2.31",
                              FleetAddress(0), FleetAddress(1)});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  const auto lines = JsonLines(result.out);
  ASSERT_EQ(lines.size(), 2u) << result.out;
  EXPECT_EQ(lines[0].at("update"), "current");
  EXPECT_EQ(lines[1].at("update"), "update");
}

// A mismatched --expect-sha256 stops the run before any connection: kExitUsage, both hashes named
// in err, and an empty wire record.
TEST(RunExpectations, AnotherPayloadThanTheExpectedOneTouchesNoScanner) {
  CliFleet fleet({UpdatableScanner(0)});
  PackageFile package;
  const std::string other(64, 'a');
  const auto result =
      RunCli(FleetUpdateArgs(package, 1, {"--expect-sha256", other}));
  EXPECT_EQ(result.code, kExitUsage);
  EXPECT_NE(result.err.find(package.sha256()), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(other), std::string::npos) << result.err;
  EXPECT_TRUE(fleet.engine(0).Record().empty()) << "a scanner was touched";

  // The hash is compared without regard to case: the upper-case form of the package's own hash
  // lets the run succeed.
  std::string upper = package.sha256();
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  const auto matching =
      RunCli(FleetUpdateArgs(package, 1, {"--expect-sha256", upper}));
  EXPECT_EQ(matching.code, kExitDone) << matching.out << matching.err;
}

TEST(RunExpectations, NoJobStartsAfterTheDeadline) {
  // One job at a time: the first starts at once and outlasts the
  // deadline, so the other two never start.  A gentle scale leaves the
  // first start 4 s of real time before the deadline, on a loaded host or
  // under Wine too.
  CliFleet fleet(
      {UpdatableScanner(0), UpdatableScanner(1), UpdatableScanner(2)},
      testing::kUnlockCheckScale);
  PackageFile package;
  TempFile report;
  const auto result = RunCli(FleetUpdateArgs(
      package, 3,
      {"--max-parallel", "1", "--deadline", "20", "--report", report.path()}));
  // The run fails because two scanners never started; the first still ends with Success.
  EXPECT_EQ(result.code, kExitFailed) << result.out << result.err;
  EXPECT_EQ(LastTextOf(result.out, FleetAddress(0)), "Success.");
  const auto document = nlohmann::json::parse(report.Read(), nullptr, false);
  ASSERT_TRUE(document.is_object()) << report.Read();
  for (int i = 1; i < 3; ++i) {
    EXPECT_EQ(
        document.at("scanners").at(static_cast<std::size_t>(i)).at("outcome"),
        "not-started")
        << i;
    EXPECT_TRUE(fleet.engine(i).State().images.empty()) << i;
  }
}

// Each pair gives a malformed value to its option; `update` with it must exit kExitUsage.
TEST(RunExpectations, OptionsThatAreNotWhatTheySayAreUsageErrors) {
  const std::vector<std::string> cases[] = {
      {"--expect-version", "2.3"}, {"--expect-version", "v2.31"},
      {"--expect-sha256", "abc"},  {"--expect-sha256", std::string(64, 'g')},
      {"--deadline", "soon"},      {"--deadline", "2026-13-01T00:00:00Z"},
  };
  for (const auto& options : cases) {
    std::vector<std::string> args = {"update"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("127.0.0.2");
    // options[1] is the bad value, named in a failing expectation.
    EXPECT_EQ(RunCli(args).code, kExitUsage) << options[1];
  }
}

// ParseDeadline returns milliseconds from now: "90" gives 90 s = 90000; 17:01:30Z on the same day
// is 90 s after 17:00, also 90000; a time already past gives 0; a time without a date gives
// nullopt.
TEST(RunExpectations, ADeadlineIsSecondsOrAUtcTime) {
  using namespace std::chrono;
  const auto now = sys_days(year(2026) / 12 / 13) + hours(17);
  EXPECT_EQ(ParseDeadline("90", now), 90000u);
  EXPECT_EQ(ParseDeadline("2026-12-13T17:01:30Z", now), 90000u);
  EXPECT_EQ(ParseDeadline("2026-12-13T16:00:00Z", now), 0u) << "past: 0";
  EXPECT_EQ(ParseDeadline("17:01", now), std::nullopt);
}

}  // namespace
}  // namespace refloq::cli

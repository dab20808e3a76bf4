// The history: a line per job of every update, shown by `history` and
// filtered by address or UUID; a history that cannot be written is a
// warning, never a failed update.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/exit_code.h"
#include "tests/cli/support/cli_fleet.h"
#include "tests/cli/support/cli_runner.h"
#include "tests/cli/support/temp_file.h"

namespace refloq::cli {
namespace {

using testing::CliFleet;
using testing::FleetAddress;
using testing::JsonLines;
using testing::Lines;
using testing::PackageFile;
using testing::RunCli;
using testing::TempFile;
using testing::TestStartup;
using testing::UpdatableScanner;

TEST(History, EveryJobAddsALineThatHistoryShows) {
  auto setups =
      std::vector<sim::ScannerSetup>{UpdatableScanner(0), UpdatableScanner(1)};
  setups[1].timeline->image_reply_error = 0x7001;
  CliFleet fleet(setups);
  PackageFile package;
  TempFile folder;  // the history's folder does not exist yet
  Startup startup = TestStartup();
  startup.history_file = folder.path() + "/state/history.jsonl";

  const auto update = RunCli(
      {"update", "--package", package.path(), FleetAddress(0), FleetAddress(1)},
      "", startup);
  EXPECT_EQ(update.code, kExitFailed);
  EXPECT_EQ(update.err.find("warning"), std::string::npos) << update.err;

  const auto all = RunCli({"--json", "history"}, "", startup);
  EXPECT_EQ(all.code, kExitDone);
  const auto lines = JsonLines(all.out);
  ASSERT_EQ(lines.size(), 2u) << all.out;
  EXPECT_EQ(lines[0].at("address"), FleetAddress(0));
  EXPECT_EQ(lines[0].at("outcome"), "updated");
  EXPECT_EQ(lines[0].at("uuid"), sim::NumberedUuidText(1));
  EXPECT_EQ(lines[0].at("package_sha256"), package.sha256());
  EXPECT_EQ(lines[1].at("outcome"), "failed");
  EXPECT_EQ(lines[1].at("text"), "Send FW Failed, FW Update Aborted.");

  // By address and by UUID: scanner 1's line only.
  for (const std::string& key : {FleetAddress(1), sim::NumberedUuidText(2)}) {
    const auto one = RunCli({"history", key}, "", startup);
    const auto text = Lines(one.out);
    ASSERT_EQ(text.size(), 1u) << key << ": " << one.out;
    EXPECT_EQ(text[0].rfind(FleetAddress(1) + "\t", 0), 0u) << text[0];
    EXPECT_NE(text[0].find("\tfailed\t"), std::string::npos) << text[0];
  }
}

TEST(History, AHistoryThatCannotBeWrittenIsOnlyAWarning) {
  CliFleet fleet({UpdatableScanner(0)});
  PackageFile package;
  TempFile not_a_folder("a file where the history's folder should be");
  Startup startup = TestStartup();
  startup.history_file = not_a_folder.path() + "/history.jsonl";
  const auto update = RunCli(
      {"update", "--package", package.path(), FleetAddress(0)}, "", startup);
  EXPECT_EQ(update.code, kExitDone) << update.err;
  EXPECT_NE(update.err.find("warning: cannot write the history file"),
            std::string::npos)
      << update.err;
  EXPECT_EQ(fleet.engine(0).State().images.size(), 1u);
}

}  // namespace
}  // namespace refloq::cli

// The history: a line per job of every update, shown by `history` and
// filtered by address or UUID; a history that cannot be written is a
// warning, never a failed update.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "cli/exit_code.h"
#include "cli/history.h"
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
  // Only scanner 1 gets an image reply error, so its job fails while scanner 0's succeeds, and the
  // history must hold one line of each outcome.
  setups[1].timeline->image_reply_error = 0x7001;
  CliFleet fleet(setups);
  PackageFile package;
  // The history path below puts the file under a missing state/ folder, so the append only
  // succeeds if that folder is made first.
  TempFile folder;  // the history's folder does not exist yet
  Startup startup = TestStartup();
  startup.history_file = folder.path() + "/state/history.jsonl";

  const auto update = RunCli(
      {"update", "--package", package.path(), FleetAddress(0), FleetAddress(1)},
      "", startup);
  // One failed job makes the exit code kExitFailed, yet no warning is expected: the history was
  // written even though its folder was missing.
  EXPECT_EQ(update.code, kExitFailed);
  EXPECT_EQ(update.err.find("warning"), std::string::npos) << update.err;

  const auto all = RunCli({"--json", "history"}, "", startup);
  EXPECT_EQ(all.code, kExitDone);
  const auto lines = JsonLines(all.out);
  // Expect one JSON line per job, in the order the addresses were given; scanner i reports
  // NumberedUuidText(i + 1), so scanner 0 has UUID 1.
  ASSERT_EQ(lines.size(), 2u) << all.out;
  EXPECT_EQ(lines[0].at("address"), FleetAddress(0));
  EXPECT_EQ(lines[0].at("outcome"), "updated");
  EXPECT_EQ(lines[0].at("uuid"), sim::NumberedUuidText(1));
  EXPECT_EQ(lines[0].at("package_sha256"), package.sha256());
  EXPECT_EQ(lines[1].at("outcome"), "failed");
  EXPECT_EQ(lines[1].at("text"), "Send FW Failed, FW Update Aborted.");

  // By address and by UUID: scanner 1's line only.
  for (const std::string& key : {FleetAddress(1), sim::NumberedUuidText(2)}) {
    // Each key, scanner 1's address or its UUID 2, must select exactly scanner 1's line and no
    // other.
    const auto one = RunCli({"history", key}, "", startup);
    const auto text = Lines(one.out);
    ASSERT_EQ(text.size(), 1u) << key << ": " << one.out;
    // rfind with position 0 is a prefix test: the plain line starts with the address and a tab,
    // and the outcome sits in a later tab-separated field.
    EXPECT_EQ(text[0].rfind(FleetAddress(1) + "\t", 0), 0u) << text[0];
    EXPECT_NE(text[0].find("\tfailed\t"), std::string::npos) << text[0];
  }
}

// A regular file stands where the history's folder should be, so the history cannot be written;
// the update must still end with kExitDone and only print a warning.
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
  // The single stored image shows the update itself went through despite the failed history write.
  EXPECT_EQ(fleet.engine(0).State().images.size(), 1u);
}

// Runs that end at once (two terminals, a script's parallel runs) append
// to one history: every line stays whole.  Each line is far longer than a
// stream's buffer, so lines written in pieces would mix.
RunRecord LongRun(int run_number, int lines) {
  // Builds one run with `lines` scanner entries, each with 9000 copies of the letter 'a' +
  // run_number, so any fragment names its run; addresses cycle through 10.0.run.1 to 10.0.run.250,
  // e.g. run 1, i = 3 gives 10.0.1.4.
  RunRecord run;
  run.started = std::chrono::system_clock::now();
  for (int i = 0; i < lines; ++i) {
    ScannerRun scanner;
    scanner.address = "10.0." + std::to_string(run_number) + "." +
                      std::to_string(i % 250 + 1);
    scanner.text = std::string(9000, static_cast<char>('a' + run_number));
    scanner.started = run.started;
    run.scanners.push_back(scanner);
  }
  return run;
}

// Checks that every line parses as a JSON object whose text is one repeated letter and that each
// run has exactly `lines` lines; an interleaved write would break the parse, mix letters or change
// a count.
void ExpectWholeLines(const TempFile& file, int runs, int lines) {
  std::vector<int> per_run(static_cast<std::size_t>(runs), 0);
  for (const std::string& text : Lines(file.Read())) {
    // With exceptions off, a broken line parses to a discarded value that is not an object, so the
    // assertion below reports it instead of throwing.
    const auto line = nlohmann::json::parse(text, nullptr, false);
    ASSERT_TRUE(line.is_object()) << text.substr(0, 80);
    const std::string shown = line.at("text");
    const int run = shown.front() - 'a';
    ASSERT_TRUE(run >= 0 && run < runs);
    EXPECT_EQ(shown, std::string(shown.size(), shown.front()));
    ++per_run[static_cast<std::size_t>(run)];
  }
  EXPECT_EQ(per_run, std::vector<int>(static_cast<std::size_t>(runs), lines));
}

TEST(History, RunsAppendingAtOnceLeaveWholeLines) {
  constexpr int kRuns = 2;
  constexpr int kLines = 40;
  {
    TempFile file;
    std::vector<std::thread> runs;
    for (int r = 0; r < kRuns; ++r) {
      // The threads take `file` by reference; they are joined before the block ends, so the file
      // outlives every append.
      runs.emplace_back([&file, r] {
        std::string error;
        EXPECT_TRUE(AppendHistory(file.path(), LongRun(r, kLines), error))
            << error;
      });
    }
    for (auto& run : runs) run.join();
    ExpectWholeLines(file, kRuns, kLines);
  }
#ifndef _WIN32
  // Two processes, as two runs of refloq-cli are.
  TempFile file;
  std::vector<pid_t> children;
  for (int r = 0; r < kRuns; ++r) {
    // The record is built before fork, so each child only appends and exits.
    const RunRecord run = LongRun(r, kLines);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::string error;
      // _exit ends the child without running atexit handlers or flushing inherited stdio buffers;
      // its status, 0 or 1, carries AppendHistory's result to the parent.
      _exit(AppendHistory(file.path(), run, error) ? 0 : 1);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    // Waiting on every child before reading the file makes sure both appends are finished.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  ExpectWholeLines(file, kRuns, kLines);
#endif
}

}  // namespace
}  // namespace refloq::cli

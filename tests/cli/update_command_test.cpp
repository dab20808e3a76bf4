// `update`: the logins, one job per scanner with the engine's workflows,
// every status text as it is written, and the exit code, against
// simulated scanners that go through an update (time compressed).
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "app/language.h"
#include "cli/exit_code.h"
#include "tests/cli/support/cli_fleet.h"
#include "tests/cli/support/cli_runner.h"
#include "tests/sim/support/simulated_scanner.h"
#include "tests/update/support/scripted_service_control.h"
#include "texts/string_ids.h"

namespace refloq::cli {
namespace {

using testing::CliFleet;
using testing::FleetAddress;
using testing::JsonLines;
using testing::Lines;
using testing::PackageFile;
using testing::RunCli;
using testing::UpdatableScanner;

// The tests index the setups, the fleet addresses and the printed texts by the same numbers from 0
// to 2, and the summary texts they look for, such as "3 of 3", assume this count.
constexpr int kScanners = 3;

// Scanner 1 has a password; the others take any login.
std::vector<sim::ScannerSetup> Scanners() {
  // Scanner 1 is given its password only after the loop, so the vector must already hold at least
  // two setups.
  std::vector<sim::ScannerSetup> setups;
  for (int i = 0; i < kScanners; ++i) setups.push_back(UpdatableScanner(i));
  setups[1].state.login.password = "secret";
  return setups;
}

// The arguments are the command, --password-stdin so the password comes from the test's input
// text, the package path, and then every fleet address in index order; one password serves all the
// scanners.
std::vector<std::string> UpdateArgs(const PackageFile& package) {
  std::vector<std::string> args = {"update", "--password-stdin", "--package",
                                   package.path()};
  for (int i = 0; i < kScanners; ++i) args.push_back(FleetAddress(i));
  return args;
}

// The texts printed for one address, in order.
std::vector<std::string> TextsOf(const std::string& out,
                                 const std::string& address) {
  // This matches by prefix like LastTextOf but keeps every hit in order, so a test can look at the
  // first, the last or any text in between.
  std::vector<std::string> texts;
  for (const std::string& line : Lines(out)) {
    // rfind at position 0 only tests whether the line starts with the address and a tab, so
    // address "A" never matches a line of "AB" because the tab must follow at once.
    if (line.rfind(address + "\t", 0) == 0) {
      // Dropping the address and its tab leaves the status text, so for the line "A\tReady" and
      // address "A" this keeps "Ready".
      texts.push_back(line.substr(address.size() + 1));
    }
  }
  return texts;
}

// A percentage the USB progress loop shows while the scanner updates
// ("1%" to "99%"); which ones depends on when the polls fall.
bool ContainsProgress(const std::vector<std::string>& texts) {
  return std::any_of(texts.begin(), texts.end(), [](const std::string& text) {
    // The size test lets two or three characters ending in % through, so "100%" passes here, and
    // the range test below rejects it and "0%".
    if (text.size() < 2 || text.size() > 3 || text.back() != '%') return false;
    const std::string digits = text.substr(0, text.size() - 1);
    if (!std::all_of(digits.begin(), digits.end(),
                     [](char c) { return c >= '0' && c <= '9'; })) {
      return false;
    }
    // stoi cannot fail here because digits is one or two decimal characters, checked just above.
    const int percent = std::stoi(digits);
    return percent >= 1 && percent <= 99;
  });
}

// This is an exact whole-text match, unlike the prefix match used for addresses.
bool Contains(const std::vector<std::string>& texts, const std::string& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(UpdateCommand, EveryScannerIsLoggedInAndUpdated) {
  CliFleet fleet(Scanners());
  PackageFile package;
  // The input holds the password scanner 1 asks for, and the other scanners take any login, so all
  // three log in and are updated.
  const auto result = RunCli(UpdateArgs(package), "secret\n");
  EXPECT_EQ(result.code, kExitDone) << result.out << result.err;
  for (int i = 0; i < kScanners; ++i) {
    const auto texts = TextsOf(result.out, FleetAddress(i));
    // Two texts are needed before front() and back() can be read, and ASSERT ends the test here
    // when there are fewer.
    ASSERT_GE(texts.size(), 2u) << i;
    EXPECT_EQ(texts.front(), "Ready") << "the login, " << i;
    EXPECT_EQ(texts.back(), "Success.") << i;
    EXPECT_TRUE(Contains(texts, "Sending Data. Wait for 10-20 Sec.")) << i;
    EXPECT_TRUE(Contains(texts, "Wait for 1:20 min, Device Will Reboot."));
    EXPECT_TRUE(Contains(texts, "Checking...")) << i;
    // The engine is checked as well: it must hold exactly one image whose SHA-256 equals
    // PackageFile::sha256, which hashes the payload packed inside the container, not the container
    // file.
    const auto images = fleet.engine(i).State().images;
    ASSERT_EQ(images.size(), 1u) << i;
    EXPECT_EQ(images[0].sha256, package.sha256()) << i;
  }
  // The summary is looked for on standard error, apart from the per-address lines on standard
  // output.
  EXPECT_NE(result.err.find("3 of 3 scanners updated"), std::string::npos)
      << result.err;
}

TEST(UpdateCommand, JsonLinesNameTheStageOfEachText) {
  CliFleet fleet(Scanners());
  PackageFile package;
  auto args = UpdateArgs(package);
  // --json goes in front of the command name.
  args.insert(args.begin(), "--json");
  const auto result = RunCli(args, "secret\n");
  EXPECT_EQ(result.code, kExitDone) << result.err;
  const auto objects = JsonLines(result.out);
  ASSERT_FALSE(objects.empty());
  int logins = 0;
  // The loop stops one object short because the last object is the summary, with its succeeded and
  // scanners counts.
  for (std::size_t i = 0; i + 1 < objects.size(); ++i) {
    const auto& object = objects[i];
    ASSERT_TRUE(object.contains("address")) << object.dump();
    EXPECT_FALSE(object.at("text").get<std::string>().empty());
    const std::string stage = object.at("stage");
    EXPECT_TRUE(stage == "login" || stage == "update") << stage;
    // Counting the login objects gives one per scanner, so the total must equal kScanners.
    if (stage == "login") ++logins;
  }
  EXPECT_EQ(logins, kScanners);
  const auto& summary = objects.back();
  EXPECT_EQ(summary.at("succeeded"), kScanners);
  EXPECT_EQ(summary.at("scanners"), kScanners);
}

TEST(UpdateCommand, FailuresMakeTheExitCodeNonZeroWhileTheOthersFinish) {
  auto setups = Scanners();
  setups[0].timeline->image_reply_error = 0x7001;  // the image is refused
  CliFleet fleet(setups);
  PackageFile package;
  // The wrong password: scanner 1 is not logged in and gets no job.
  const auto result = RunCli(UpdateArgs(package), "wrong\n");
  EXPECT_EQ(result.code, kExitFailed);
  EXPECT_EQ(TextsOf(result.out, FleetAddress(0)).back(),
            "Send FW Failed, FW Update Aborted.");
  // Scanner 1 shows only the login's failure text, and its engine holds no image, so no job ran
  // for it.
  EXPECT_EQ(TextsOf(result.out, FleetAddress(1)),
            std::vector<std::string>{"Password is incorrect!"});
  EXPECT_TRUE(fleet.engine(1).State().images.empty());
  EXPECT_EQ(TextsOf(result.out, FleetAddress(2)).back(), "Success.");
  EXPECT_NE(result.err.find("1 of 3 scanners updated"), std::string::npos)
      << result.err;
}

// A language whose success and failure texts read alike: the count comes
// from how each job ended, not from the text it left.
TEST(UpdateCommand, ScannersAreCountedByHowTheirJobsEndedNotByTheirTexts) {
  auto setups = Scanners();
  setups[0].timeline->image_reply_error = 0x7001;  // the image is refused
  CliFleet fleet(setups);
  PackageFile package;
  Startup startup = testing::TestStartup();
  // Two text ids are mapped to the same word, so the last text no longer tells success from
  // failure, yet the summary must still read 2 of 3 because scanner 0's job failed.
  startup.services.ui = [](int id) {
    if (id == texts::kTextSuccess || id == texts::kTextSendFwFailed) {
      return std::string("Fertig.");
    }
    // Every other id falls back to the program's own table, so the login and progress texts are
    // unchanged.
    return app::LoadUiString(static_cast<std::uint16_t>(id));
  };
  const auto result = RunCli(UpdateArgs(package), "secret\n", startup);
  EXPECT_EQ(result.code, kExitFailed);
  for (int i = 0; i < kScanners; ++i) {
    EXPECT_EQ(TextsOf(result.out, FleetAddress(i)).back(), "Fertig.") << i;
  }
  EXPECT_NE(result.err.find("2 of 3 scanners updated"), std::string::npos)
      << result.err;
}

TEST(UpdateCommand, BadInputIsAUsageErrorBeforeAnyScannerIsTouched) {
  CliFleet fleet(Scanners());
  PackageFile package;
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string message;
  } cases[] = {
      {"an address that is not one",
       {"update", "--package", package.path(), FleetAddress(0), "10.0.0"},
       "",
       "not a scanner address"},
      {"an address twice",
       {"update", "--package", package.path(), FleetAddress(0),
        FleetAddress(0)},
       "",
       "given twice"},
      // Two spellings of one host are one scanner, given twice.
      {"an address twice in two spellings",
       {"update", "--package", package.path(), "10.0.0.7", "010.0.0.7"},
       "",
       "given twice"},
      {"an unreadable package",
       {"update", "--package", package.path() + ".none", FleetAddress(0)},
       "",
       "cannot read the package file"},
      {"no password on standard input",
       {"update", "--password-stdin", "--package", package.path(),
        FleetAddress(0)},
       "",
       "no password on standard input"},
      {"a password on the command line",
       {"update", "--password", "secret", FleetAddress(0)},
       "",
       ""},
      {"no address", {"update", "--package", package.path()}, "", ""},
  };
  // Each case must exit with kExitUsage, print nothing on standard output and name its problem on
  // standard error; an empty message matches any error text, since find("") returns 0.
  for (const auto& c : cases) {
    const auto result = RunCli(c.args, c.input);
    EXPECT_EQ(result.code, kExitUsage) << c.name;
    EXPECT_TRUE(result.out.empty()) << c.name << ": " << result.out;
    EXPECT_NE(result.err.find(c.message), std::string::npos)
        << c.name << ": " << result.err;
  }
  // All cases have run by now and every engine's record is still empty, so each check failed
  // before any scanner was contacted.
  for (int i = 0; i < kScanners; ++i) {
    EXPECT_TRUE(fleet.engine(i).Record().empty()) << i;
  }
}

TEST(UpdateCommand, AMissingImageStopsEveryJobWithTheWindowsText) {
  CliFleet fleet(Scanners());
  // The test program carries no built-in container.
  const auto result = RunCli({"update", FleetAddress(0), FleetAddress(2)});
  EXPECT_EQ(result.code, kExitFailed);
  for (int i : {0, 2}) {
    // Both jobs log in (Ready) and then stop with the missing-file text, and neither engine
    // receives an image.
    EXPECT_EQ(TextsOf(result.out, FleetAddress(i)),
              (std::vector<std::string>{
                  "Ready", "FW File is Missing, FW Update Aborted."}))
        << i;
    EXPECT_TRUE(fleet.engine(i).State().images.empty()) << i;
  }
}

TEST(UpdateCommand, OnATerminalTheLiveTableEndsWithEveryBarFull) {
  CliFleet fleet(Scanners());
  PackageFile package;
  const auto result = RunCli(UpdateArgs(package), "secret\n",
                             testing::TestStartup(), /*terminal=*/true);
  EXPECT_EQ(result.code, kExitDone) << result.err;
  // The "\x1b[" escape introducer shows the table was redrawn in place rather than printed as
  // ADDRESS<TAB>TEXT lines.
  EXPECT_NE(result.out.find("\x1b["), std::string::npos) << "redrawn in place";
  const auto lines = Lines(result.out);
  ASSERT_GE(lines.size(), static_cast<std::size_t>(kScanners));
  for (int i = 0; i < kScanners; ++i) {
    // The last kScanners lines are the final frame, one row per scanner in order; for i = 0 and
    // three scanners this reads lines[size - 3].
    const std::string& line =
        lines[lines.size() - static_cast<std::size_t>(kScanners - i)];
    EXPECT_NE(line.find(FleetAddress(i)), std::string::npos) << line;
    // A full bar is 24 hash marks and 100%, followed by the job's final text.
    EXPECT_NE(line.find("[########################] 100%  Success."),
              std::string::npos)
        << line;
  }
}

// The USB scanner: moved when ready or in recovery mode, left behind when
// it does not answer.
TEST(UpdateCommand, TheUsbScannerIsUpdatedOrLeftBehind) {
  sim::testing::SimulatedScanner scanner;
  // The clock is sped up so the waits of the USB update pass quickly.
  platform::Clock::SetScale(50.0);
  scanner.engine().UpdateState(
      [](sim::ScannerState& s) { s.downgrade_permission = 1; });
  PackageFile package;
  update::testing::ScriptedServiceControl services({});
  // For the rest of the test, service control calls go to the scripted object, so the test can
  // inspect them.
  const platform::ScopedServiceControl use_services(services);
  const Startup startup = testing::TestStartup();
  {
    // The timeline lives only in this block, so the second run below meets an engine without it.
    sim::UpdateTimeline timeline(scanner.engine(), {});
    const auto result =
        RunCli({"update", "--package", package.path(), "USB"}, "", startup);
    EXPECT_EQ(result.code, kExitDone) << result.out << result.err;
    const auto texts = TextsOf(result.out, "USB");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "Ready");
    // Which percentages appear depends on when the polls fall, so the test asks for at least one
    // rather than for a fixed list.
    EXPECT_TRUE(ContainsProgress(texts)) << "the USB progress";
    EXPECT_EQ(texts.back(), "Success.");
    const auto images = scanner.engine().State().images;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].sha256, package.sha256());
  }
  // With connections refused, standard output carries only the not-found text for USB, and
  // standard error carries the no-device message.
  scanner.engine().SetRefuseConnections(true);
  const auto absent =
      RunCli({"update", "--package", package.path(), "USB"}, "", startup);
  EXPECT_EQ(absent.code, kExitFailed);
  EXPECT_EQ(absent.out, "USB\tDevice Not Found.  Please Check.\n");
  EXPECT_NE(absent.err.find("No Device Selected, Please Check."),
            std::string::npos)
      << absent.err;
}

// A failed USB job leaves the still-image service stopped and disabled;
// the command starts it again as it ends, as the window does at close.
TEST(UpdateCommand, TheStillImageServiceRunsAgainAfterAFailedUsbJob) {
  sim::testing::SimulatedScanner scanner;
  platform::Clock::SetScale(50.0);
  scanner.engine().UpdateState(
      [](sim::ScannerState& s) { s.downgrade_permission = 1; });
  sim::UpdateTimelineOptions refuses;
  refuses.image_reply_error = 0x7001;
  // The refusing timeline stays alive through the whole run, so the USB job fails when it sends
  // the image.
  sim::UpdateTimeline timeline(scanner.engine(), refuses);
  PackageFile package;
  update::testing::ScriptedServiceControl services({});
  const platform::ScopedServiceControl use_services(services);
  const auto result = RunCli({"update", "--package", package.path(), "USB"}, "",
                             testing::TestStartup());
  EXPECT_EQ(result.code, kExitFailed);
  EXPECT_EQ(TextsOf(result.out, "USB").back(),
            "Send FW Failed, FW Update Aborted.");
  // stop_controls above zero shows that the failed job stopped the service; the running state and
  // the auto-start type show that the command restored it as it ended.
  EXPECT_GT(services.calls().stop_controls, 0) << "the job stopped it";
  EXPECT_EQ(services.state(), platform::kServiceRunning);
  EXPECT_EQ(services.start_type(), platform::kServiceAutoStart);
}

}  // namespace
}  // namespace refloq::cli

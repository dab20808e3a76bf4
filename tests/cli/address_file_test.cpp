// Addresses from a file (--addresses): comments, blank lines, standard
// input, and a bad line that stops the command before anything is sent.
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>

#include "cli/address_list.h"
#include "cli/exit_code.h"
#include "tests/cli/support/cli_fleet.h"
#include "tests/cli/support/cli_runner.h"
#include "tests/cli/support/temp_file.h"

namespace refloq::cli {
namespace {

using testing::CliFleet;
using testing::FleetAddress;
using testing::Lines;
using testing::RunCli;
using testing::TempFile;
using testing::UpdatableScanner;

// ReadAddressLines returns true only when every line is blank, a comment or a single address; on
// failure it keeps the addresses read before the bad line and reports that line's number, counted
// from 1 with blank and comment lines included, so the fourth case fails at 3.
TEST(AddressFile, ReadsOneAddressPerLineAndStopsAtTheFirstBadOne) {
  const struct {
    const char* name;
    std::string text;
    std::vector<std::string> addresses;  // read before any bad line
    int bad_line;                        // 0: none
  } cases[] = {
      {"comments, blank lines, spaces and CR LF",
       "# floor 2\n\n  10.0.0.7  \r\nUSB # the one on the desk\r\n\t\n"
       "10.0.0.8",
       {"10.0.0.7", "USB", "10.0.0.8"},
       0},
      {"a byte order mark before the first line",
       "\xEF\xBB\xBF"
       "10.0.0.9\n",
       {"10.0.0.9"},
       0},
      {"only comments", "# nothing yet\n#\n", {}, 0},
      {"a bad address names its line",
       "10.0.0.1\n# x\n10.0.0.300\n10.0.0.2\n",
       {"10.0.0.1"},
       3},
      {"\"usb\" is not \"USB\"", "usb\n", {}, 1},
      {"two addresses on one line", "10.0.0.1 10.0.0.2\n", {}, 1},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.text);
    std::vector<link::DeviceAddress> addresses;
    AddressFileError error;
    EXPECT_EQ(ReadAddressLines(in, addresses, error), c.bad_line == 0)
        << c.name;
    std::vector<std::string> texts;
    for (const auto& address : addresses) texts.push_back(address.Text());
    EXPECT_EQ(texts, c.addresses) << c.name;
    if (c.bad_line != 0) {
      EXPECT_EQ(error.line, c.bad_line) << c.name;
    }
  }
}

// A positional address and an address file combine, and the file's addresses come after the
// command line's in the output.
TEST(AddressFile, StatusTakesTheFileAfterTheCommandLine) {
  CliFleet fleet({UpdatableScanner(0), UpdatableScanner(1)});
  TempFile file("# the second scanner\n" + FleetAddress(1) + "\n");
  const auto result =
      RunCli({"status", FleetAddress(0), "--addresses", file.path()});
  EXPECT_EQ(result.code, kExitDone) << result.err;
  EXPECT_EQ(Lines(result.out),
            (std::vector<std::string>{FleetAddress(0) + "\tReady",
                                      FleetAddress(1) + "\tReady"}));
  // "-": the same lines from standard input.
  const auto piped =
      RunCli({"status", "--addresses", "-"}, FleetAddress(1) + "\n");
  EXPECT_EQ(piped.out, FleetAddress(1) + "\tReady\n") << piped.err;
}

// Every case ends with kExitUsage and a message on standard error; the check of the only scanner's
// record at the end shows that none of them reached it.
TEST(AddressFile, ABadLineOrAnUnusableFileStopsTheCommandBeforeAnythingIsSent) {
  CliFleet fleet({UpdatableScanner(0)});
  TempFile bad(FleetAddress(0) + "\n\n10.0.0.256\n");
  // The same address twice in one file is refused as a duplicate.
  TempFile twice(FleetAddress(0) + "\n" + FleetAddress(0) + "\n");
  // With --password-stdin, and for login, standard input holds the password, so "-" cannot also
  // supply addresses.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::string input;
    std::string error;  // part of the message on standard error
  } cases[] = {
      {"a bad line",
       {"update", "--addresses", bad.path()},
       "",
       bad.path() + ":3: not a scanner address: \"10.0.0.256\""},
      {"an address the file repeats",
       {"update", "--addresses", twice.path()},
       "",
       "is given twice"},
      {"no such file",
       {"update", "--addresses", bad.path() + ".missing"},
       "",
       "cannot read the address file"},
      {"standard input already carries the password",
       {"update", "--password-stdin", "--addresses", "-"},
       "secret\n" + FleetAddress(0) + "\n",
       "carries the password"},
      {"login reads its password from standard input",
       {"login", "--addresses", "-"},
       "secret\n",
       "carries the password"},
      {"no address at all", {"update"}, "", "no scanner address given"},
      {"a file to retry that is no report",
       {"update", "--retry-failed", bad.path()},
       "",
       "is not a report of refloq-cli update"},
  };
  for (const auto& c : cases) {
    const auto result = RunCli(c.args, c.input);
    EXPECT_EQ(result.code, kExitUsage) << c.name;
    EXPECT_NE(result.err.find(c.error), std::string::npos)
        << c.name << ": " << result.err;
  }
  EXPECT_TRUE(fleet.engine(0).Record().empty())
      << "a refused command sends nothing";
}

// With a password, the scanners to log in to are the ones the user named:
// a command without addresses refuses before the password is read, rather
// than give it to whatever answers a search.
TEST(AddressFile, APasswordGoesOnlyToScannersTheUserNamed) {
  TempFile file("10.0.0.7\n");
  TempFile empty_file("# nothing yet\n");
  const struct {
    const char* name;
    std::vector<std::string> args;
    bool password;
    bool named_elsewhere;  // a report to retry
    bool accepted;
  } cases[] = {
      {"no password, no address", {}, false, false, true},
      {"a password and an address", {"10.0.0.7"}, true, false, true},
      {"a password and an address file",
       {"--addresses", file.path()},
       true,
       false,
       true},
      {"a password and no address", {}, true, false, false},
      {"a password and an empty address file",
       {"--addresses", empty_file.path()},
       true,
       false,
       false},
      {"a password and a report to retry", {}, true, true, true},
  };
  // Parses by hand with an AddressList on an "inventory" subcommand, so Resolve and
  // CheckPasswordTargets can be called with a chosen password flag and no fleet.
  for (const auto& c : cases) {
    CLI::App app;
    AddressList list;
    list.Define(app.add_subcommand("inventory"), "");
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "inventory");
    // CLI11's vector overload of parse takes the arguments in reverse order, so the subcommand is
    // put first and the whole list is reversed.
    std::reverse(args.begin(), args.end());
    app.parse(args);
    std::istringstream in;
    std::ostringstream out, err;
    CliIo io{in, out, err};
    Reporter report(out, err, false);
    const ProgramServices services;
    Context context{io, report, services.ui, services, nullptr, {}};
    // Resolve succeeds in every case, the empty file included; the refusal comes only from
    // CheckPasswordTargets.
    ASSERT_TRUE(list.Resolve(context, c.password, false, false)) << c.name;
    // Accepted without a password, or with named addresses or a report to retry; refused with a
    // password and no address, even when the given address file holds only comments.
    EXPECT_EQ(list.CheckPasswordTargets(context, c.password, c.named_elsewhere),
              c.accepted)
        << c.name;
    // The message on standard error appears exactly in the refused cases.
    EXPECT_EQ(err.str().find("--password-stdin needs the scanners") !=
                  std::string::npos,
              !c.accepted)
        << c.name << ": " << err.str();
  }
}

}  // namespace
}  // namespace refloq::cli

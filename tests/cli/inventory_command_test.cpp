// `inventory` of a mixed fleet: each scanner's state, identity, firmware
// and what an update would do, as lines and as JSON; nothing is locked or
// written, and a login with the password reveals the protected scanner.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "cli/exit_code.h"
#include "protocol/command_catalogue.h"
#include "tests/cli/support/cli_fleet.h"
#include "tests/cli/support/cli_runner.h"

namespace refloq::cli {
namespace {

using testing::CliFleet;
using testing::FleetAddress;
using testing::JsonLines;
using testing::Lines;
using testing::RunCli;
using testing::UpdatableScanner;

constexpr int kCount = 6;

std::vector<sim::ScannerSetup> MixedFleet() {
  std::vector<sim::ScannerSetup> setups;
  for (int i = 0; i < kCount; ++i) {
    setups.push_back(UpdatableScanner(i));
    setups.back().timeline.reset();  // nothing here runs an update
  }
  setups[1].state.status.wFWInfo = 4;         // busy
  setups[2].state.status.bSleep = 1;          // asleep
  setups[3].state.login.password = "secret";  // protected
  setups[4].state.downgrade_permission = 0;   // 2.30 of 2018: refused
  setups[5].refuse_connections = true;        // unreachable
  return setups;
}

std::vector<std::string> Args(std::vector<std::string> before,
                              const std::vector<std::string>& options = {}) {
  before.push_back("inventory");
  before.insert(before.end(), options.begin(), options.end());
  for (int i = 0; i < kCount; ++i) before.push_back(FleetAddress(i));
  return before;
}

TEST(InventoryCommand, ListsAMixedFleetWithoutLockingOrWritingAnything) {
  // Nothing waits here: a gentle scale keeps each read well inside its
  // time limit on a loaded host.
  CliFleet fleet(MixedFleet(), 5.0);
  const struct {
    int scanner;
    const char* state;
    const char* text;
    bool asleep;
    const char* update;
  } expected[] = {
      {0, "ready", "Ready", false, "update"},
      {1, "busy", "Device is Busy.", false, "busy"},
      {2, "ready", "Ready", true, "update"},
      {3, "ready", "Ready", false, "needs-password"},
      {4, "ready", "Ready", false, "refused"},
      {5, "not_found", "Device Not Found.  Please Check.", false,
       "unreachable"},
  };

  const auto text = RunCli(Args({}));
  EXPECT_EQ(text.code, kExitFailed) << "one scanner did not answer";
  const auto lines = Lines(text.out);
  ASSERT_EQ(lines.size(), static_cast<std::size_t>(kCount)) << text.out;
  EXPECT_EQ(lines[0], FleetAddress(0) + "\tReady\t" + sim::NumberedUuidText(1) +
                          "\t2.30\t0x18051B0A\tawake\tupdate");
  EXPECT_EQ(lines[5], FleetAddress(5) +
                          "\tDevice Not Found.  Please Check.\t-\t-\t-\t"
                          "awake\tunreachable");

  const auto json = RunCli(Args({"--json"}));
  const auto objects = JsonLines(json.out);
  ASSERT_EQ(objects.size(), static_cast<std::size_t>(kCount)) << json.out;
  for (const auto& e : expected) {
    const auto& object = objects[static_cast<std::size_t>(e.scanner)];
    EXPECT_EQ(object.at("address"), FleetAddress(e.scanner));
    EXPECT_EQ(object.at("state"), e.state) << e.scanner;
    EXPECT_EQ(object.at("text"), e.text) << e.scanner;
    EXPECT_EQ(object.at("asleep"), e.asleep) << e.scanner;
    EXPECT_EQ(object.at("update"), e.update) << e.scanner;
    if (e.scanner == 5) {
      EXPECT_TRUE(object.at("uuid").is_null());
    } else {
      EXPECT_EQ(
          object.at("uuid"),
          sim::NumberedUuidText(static_cast<std::uint32_t>(e.scanner) + 1));
      EXPECT_EQ(object.at("version"), "2.30");
      EXPECT_EQ(object.at("date_stamp"), 0x18051B0A);
    }
  }

  // With the password the protected scanner is logged in and would be
  // updated.
  const auto logged_in =
      RunCli(Args({"--json"}, {"--password-stdin"}), "secret\n");
  const auto after_login = JsonLines(logged_in.out);
  ASSERT_EQ(after_login.size(), static_cast<std::size_t>(kCount));
  EXPECT_EQ(after_login[3].at("login"), "ok");
  EXPECT_EQ(after_login[3].at("update"), "update");

  for (int i = 0; i < kCount; ++i) {
    const sim::ScannerState state = fleet.engine(i).State();
    EXPECT_FALSE(state.lock_key.has_value()) << i;
    EXPECT_TRUE(state.shell_commands.empty()) << i;
    EXPECT_TRUE(state.images.empty()) << i;
    for (const sim::WireEntry& entry : fleet.engine(i).Record()) {
      EXPECT_NE(entry.block.bCommand, protocol::kRsLockScanner.bCommand)
          << i << ": " << sim::DescribeWireEntry(entry);
      EXPECT_NE(entry.block.bCommand,
                protocol::kFirmwareTransferUpdate.bCommand)
          << i;
    }
  }
}

// A scanner's UUID reaches a terminal only with its control bytes escaped
// (no cursor movement, no title change); JSON keeps the bytes it read.
TEST(InventoryCommand, ControlBytesInAScannersUuidAreShownEscaped) {
  const std::string uuid = "{\x1b[2J\x1b]0;owned\x07-0000-4000-8000-00000001}";
  auto setup = UpdatableScanner(0);
  setup.timeline.reset();
  setup.state.uuid_text = uuid;
  CliFleet fleet({setup}, 5.0);

  for (const bool terminal : {false, true}) {
    const auto text = RunCli({"inventory", FleetAddress(0)}, "",
                             testing::TestStartup(), terminal);
    EXPECT_EQ(text.out.find('\x1b'), std::string::npos) << text.out;
    EXPECT_EQ(text.out.find('\x07'), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("{\\x1b[2J\\x1b]0;owned\\x07-"), std::string::npos)
        << text.out;
  }
  const auto json = RunCli({"--json", "inventory", FleetAddress(0)});
  const auto objects = JsonLines(json.out);
  ASSERT_EQ(objects.size(), 1u) << json.out;
  EXPECT_EQ(objects[0].at("uuid"), uuid);
}

}  // namespace
}  // namespace refloq::cli

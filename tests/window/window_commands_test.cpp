// Finding scanners and moving rows: Enter and the search by address, "↓"
// with its one password per click and the login results, "↑".
#include <gtest/gtest.h>

#include "protocol/command_catalogue.h"
#include "tests/window/window_fixture.h"
#include "texts/string_ids.h"

namespace refloq::window::testing {
namespace {

using cli::testing::FleetAddress;

// Builds one setup per scanner, scanner i at FleetAddress(i), with every other field at its
// default.
std::vector<sim::ScannerSetup> NetworkScanners(int count) {
  std::vector<sim::ScannerSetup> setups;
  for (int i = 0; i < count; ++i) {
    sim::ScannerSetup setup;
    setup.address = FleetAddress(i);
    setups.push_back(setup);
  }
  return setups;
}

class WindowCommands : public WindowTest {
 protected:
  // Walks engine i's wire record and counts the LOGIN_FUNCTION blocks carrying kLoginFunction3's
  // parameter. A result of zero means no password attempt ever reached that scanner.
  int LoginAnswers(int i) {
    int answers = 0;
    for (const auto& entry : fleet_->engine(i).Record()) {
      if (entry.kind == sim::WireEntry::Kind::kBlock &&
          entry.block.bCommand == protocol::LOGIN_FUNCTION &&
          entry.block.wParameter == protocol::kLoginFunction3.wParameter) {
        ++answers;
      }
    }
    return answers;
  }
};

TEST_F(WindowCommands, EnterSearchesOnlyATypedAddressNotListedYet) {
  StartFleet(NetworkScanners(1));
  Open();
  window().OnEnterKey();  // the field reads "0.0.0.0"
  window().WaitForCommand();
  // Enter on the field's starting text adds no row and shows no box. Only the USB row that Open
  // put there remains.
  EXPECT_EQ(Addresses(kIdDeviceTable), std::vector<std::string>{"USB"});
  EXPECT_TRUE(view_.Boxes().empty());

  List(0);
  EXPECT_EQ(Addresses(kIdDeviceTable),
            (std::vector<std::string>{"USB", FleetAddress(0)}));
  EXPECT_EQ(Texts(kIdDeviceTable)[1], "Ready");
  EXPECT_TRUE(view_.Boxes().empty());
  EXPECT_TRUE(Enabled(kIdUpdateStart)) << "controls enabled after a search";

  List(0);  // listed already: nothing, not even a message
  // The count stays 2, the USB row plus the one scanner, so a repeated search adds no duplicate
  // row.
  EXPECT_EQ(model().RowCount(kIdDeviceTable), 2);
  EXPECT_TRUE(view_.Boxes().empty());

  // A lone address that no fleet scanner answers on gets the not-found box instead of a row.
  window().SetAddressField("127.0.0.250");
  window().OnEnterKey();
  window().WaitForCommand();
  EXPECT_EQ(view_.BoxTexts(),
            std::vector<std::string>{"Device Not Found.  Please Check."});
}

TEST_F(WindowCommands, SearchesDisableTheControlsInTheirOrder) {
  StartFleet(NetworkScanners(2));
  Open();
  List(0);  // enables "Update Start" too
  // Drops what the first search recorded, so the switches compared below are only the second
  // search's.
  view_.ClearRecords();
  List(1);
  const std::vector<int> disabled = {
      kIdDeviceTable,   kIdUpdateTable, kIdSearchByAddress,
      kIdSearchNetwork, kIdUpdateStart, kIdAddressField,
      kIdCancel,        kIdMoveDown,    kIdMoveUp};
  const std::vector<int> enabled = {
      kIdSearchByAddress, kIdSearchNetwork, kIdAddressField,
      kIdDeviceTable,     kIdUpdateTable,   kIdUpdateStart,
      kIdCancel,          kIdMoveDown,      kIdMoveUp};
  std::vector<int> seen_disabled;
  std::vector<int> seen_enabled;
  // Splits the recorded switches by their new state and keeps their order, so each list is checked
  // in the order the window switched the controls. The RecoverFw control appears in neither list.
  for (const ControlSwitch& s : view_.Switches()) {
    (s.enabled ? seen_enabled : seen_disabled).push_back(s.id);
  }
  EXPECT_EQ(seen_disabled, disabled) << "1003 is disabled already";
  EXPECT_EQ(seen_enabled, enabled);
}

TEST_F(WindowCommands, MoveDownAsksOnceAndCancelKeepsTheRows) {
  StartFleet(NetworkScanners(2));
  Open();
  List(0);
  List(1);
  // Rows 1 and 2 are the two listed scanners; row 0 is the USB row.
  Check(kIdDeviceTable, 1);
  Check(kIdDeviceTable, 2);
  // Queues an answer whose first member is false, which this test treats as Cancel.
  view_.AnswerPassword({false, "", false});
  window().OnMoveDown();
  window().WaitForCommand();
  // Two checked rows bring a single prompt: the password is asked once per click, not once per
  // row.
  EXPECT_EQ(view_.Prompts().size(), 1u);
  EXPECT_EQ(view_.Prompts()[0].label, "Password");
  EXPECT_EQ(view_.Prompts()[0].login, "Login");
  EXPECT_EQ(view_.Prompts()[0].cancel, "Cancel");
  EXPECT_EQ(
      Addresses(kIdDeviceTable),
      (std::vector<std::string>{"USB", FleetAddress(0), FleetAddress(1)}));
  // Cancelling still clears every check, including the USB row's.
  EXPECT_EQ(Checks(kIdDeviceTable), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(Texts(kIdDeviceTable)[1], "Ready") << "texts unchanged";
  EXPECT_EQ(model().RowCount(kIdUpdateTable), 0);
  EXPECT_EQ(LoginAnswers(0) + LoginAnswers(1), 0);
}

TEST_F(WindowCommands, MoveDownShowsEachLoginResultInItsRow) {
  std::vector<sim::ScannerSetup> setups = NetworkScanners(4);
  setups[0].state.login.password = "secret";
  setups[1].state.login.password = "other";
  setups[3].state.login.password = "secret";
  // Scanner 3 holds the typed password but reports 5 failures at a limit of 5 with lockout set, so
  // its row ends with the locked-out text even though the password matches.
  setups[3].state.status_ext.bLoginLockout = 1;
  setups[3].state.status_ext.bLoginAttemptLimit = 5;
  setups[3].state.status_ext.bLoginFailures = 5;
  StartFleet(setups);
  Open();
  for (int i = 0; i < 4; ++i) {
    List(i);
    Check(kIdDeviceTable, i + 1);
  }
  // Busy by the time it is moved.
  fleet_->engine(2).UpdateState([](sim::ScannerState& s) {
    s.status.wFWInfo = protocol::SCANNER_STATUS_BUSY;
  });
  view_.AnswerPassword({true, "secret", false});
  window().OnMoveDown();
  window().WaitForCommand();
  EXPECT_EQ(view_.Prompts().size(), 1u);
  // Only scanner 0, whose password matched, moves, and it arrives checked with "Ready".
  EXPECT_EQ(Addresses(kIdUpdateTable),
            std::vector<std::string>{FleetAddress(0)});
  EXPECT_EQ(Texts(kIdUpdateTable), std::vector<std::string>{"Ready"});
  EXPECT_EQ(Checks(kIdUpdateTable), std::vector<bool>{true});
  // Scanners 1 to 3 stay below the USB row in their order. In the texts below, the first belongs
  // to the USB row, which is not found because no USB scanner is plugged.
  EXPECT_EQ(Addresses(kIdDeviceTable),
            (std::vector<std::string>{"USB", FleetAddress(1), FleetAddress(2),
                                      FleetAddress(3)}));
  // A scanner that was not ready never judged the password: its row
  // does not say that the password was wrong.
  EXPECT_EQ(Texts(kIdDeviceTable),
            (std::vector<std::string>{
                "Device Not Found.  Please Check.", "Password is incorrect!",
                "Device is Busy.",
                "Failed to Login, account locked out. Please try again "
                "later."}));
  EXPECT_EQ(Checks(kIdDeviceTable),
            (std::vector<bool>{false, false, false, false}));
  // Update Start is enabled because a row reached the Update Table.
  EXPECT_TRUE(Enabled(kIdUpdateStart));
}

TEST_F(WindowCommands, APasswordTheCodePageCannotHoldIsNeverSent) {
  StartFleet(NetworkScanners(1));
  Open();
  List(0);
  Check(kIdDeviceTable, 1);
  // The explicit length keeps the trailing byte after "pass", a byte the password cannot carry in
  // the scanner's code page.
  view_.AnswerPassword({true, std::string("pass\xff", 5), false});
  window().OnMoveDown();
  window().WaitForCommand();
  // The refusal is a single message box, and it comes before any login block is sent.
  ASSERT_EQ(view_.Boxes().size(), 1u);
  EXPECT_EQ(Checks(kIdDeviceTable), (std::vector<bool>{false, false}));
  EXPECT_EQ(LoginAnswers(0), 0);
}

TEST_F(WindowCommands, UsbRowMovesOnlyWhenReadyOrInRecoveryMode) {
  struct Case {
    // The wFWInfo value the USB scanner reports at the moment of the click.
    std::uint16_t state;
    const char* moved_text;  // null: stays
  };
  for (const Case& c :
       {Case{0, "Ready"}, Case{6, "Recovery Mode, click the RecoverFW Button."},
        Case{4, nullptr}, Case{7, nullptr}}) {
    SCOPED_TRACE(c.state);
    // Plugged with state 0, the USB row starts checked. The state changes only after Open, so the
    // move itself must ask the scanner again.
    PlugUsb([](sim::ScannerState& s) { s.status.wFWInfo = 0; });
    Open();
    usb_engine_.UpdateState(
        [&](sim::ScannerState& s) { s.status.wFWInfo = c.state; });
    window().OnMoveDown();  // the row is checked: it was ready at start
    window().WaitForCommand();
    // In no case does the USB row bring the password prompt.
    EXPECT_TRUE(view_.Prompts().empty());
    if (c.moved_text != nullptr) {
      EXPECT_EQ(Addresses(kIdUpdateTable), std::vector<std::string>{"USB"});
      EXPECT_EQ(Texts(kIdUpdateTable)[0], c.moved_text);
      EXPECT_EQ(model().RowCount(kIdDeviceTable), 0);
    } else {
      EXPECT_EQ(model().RowCount(kIdUpdateTable), 0);
      EXPECT_EQ(Addresses(kIdDeviceTable), std::vector<std::string>{"USB"});
      EXPECT_EQ(Checks(kIdDeviceTable), std::vector<bool>{false});
    }
    // Drops the window so the next case's Open builds a new one on a freshly plugged scanner.
    window_.reset();
  }
}

TEST_F(WindowCommands, MoveUpBringsEveryCheckedRowBackUncheckedAndEmpty) {
  Open();
  // More rows than the moves of old reached (positions up to 1000).
  constexpr int kRows = 1005;
  // Row i gets address 10.0.(i/250).(i%250); for example, i = 1004 gives 10.0.4.4. Every row is
  // checked except i = 3.
  for (int i = 0; i < kRows; ++i) {
    model().AppendRow(
        kIdUpdateTable,
        link::DeviceAddress::Parse("10.0." + std::to_string(i / 250) + "." +
                                   std::to_string(i % 250)),
        StatusCell::Text(texts::kTextReady), i != 3);
  }
  // The tables are read right after this call with no WaitForCommand, so the move is complete when
  // OnMoveUp returns.
  window().OnMoveUp();
  EXPECT_EQ(Addresses(kIdUpdateTable), std::vector<std::string>{"10.0.0.3"});
  // This is the USB row plus the 1004 checked rows.
  EXPECT_EQ(model().RowCount(kIdDeviceTable), 1 + kRows - 1);
  const auto rows = model().Rows(kIdDeviceTable);
  EXPECT_EQ(rows.back().AddressText(), "10.0.4.4");
  // Starts at 1 to skip the USB row, which was never moved and keeps its own status.
  for (std::size_t i = 1; i < rows.size(); ++i) {
    EXPECT_FALSE(rows[i].checked);
    EXPECT_TRUE(rows[i].status.is_cleared());
  }
  EXPECT_TRUE(Enabled(kIdUpdateStart));
}

TEST_F(WindowCommands, UpdateStartWithNothingCheckedSaysSo) {
  Open();
  window().OnMoveUp();  // enables "Update Start"
  window().OnUpdateStart();
  window().WaitForCommand();
  // The box appears only after the command has run, hence the wait. Both controls stay enabled
  // afterwards.
  EXPECT_EQ(view_.BoxTexts(),
            std::vector<std::string>{"No Device Selected, Please Check."});
  EXPECT_TRUE(Enabled(kIdUpdateStart));
  EXPECT_TRUE(Enabled(kIdCancel));
}

}  // namespace
}  // namespace refloq::window::testing

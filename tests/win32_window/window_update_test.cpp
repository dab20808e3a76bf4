// Updates through Refloq.exe's own controls, inside a private network
// namespace under Wine, each against a scanner-sim scanner that confirms
// the SHA-256 of the image it received:
// - "Search Network Device" finds the scanner, its row is checked and
//   moved down (Escape in the password dialog first, then the password and
//   Login), "Update Start" is confirmed, and the Update Table says
//   "Success."; a copy of the X server's screen is taken then (the
//   screenshot in docs/);
// - with LANG_ID 1031 and LANG\de_DE.dll, the same through Enter on a
//   typed address: every text of the window, the password dialog and the
//   job's row comes from the library.
#include <windows.h>
// windows.h first: commctrl.h needs its types.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "app/window/control_ids.h"
#include "app/window/dialog_view.h"
#include "firmware/container_writer.h"
#include "platform/win32/wide_text.h"
#include "sim/digest.h"
#include "tests/win32_window/check_paths.h"
#include "tests/win32_window/simulator.h"
#include "tests/win32_window/window_driver.h"

namespace refloq::win32::testing {
namespace {

using namespace refloq::window;  // NOLINT: the control ids
using platform::win32::ToWide;

constexpr DWORD kUpdateMs = 120000;

std::vector<std::uint8_t> Payload() {
  std::vector<std::uint8_t> payload(64 * 1024 + 13);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    payload[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  }
  return payload;
}

// Copies the X server's screen and the window's place on it, for the
// wrapper to cut out and convert to PNG.
void TakeScreenshot(HWND window) {
  if (Paths().framebuffer.empty() || Paths().screenshot.empty()) return;
  RedrawWindow(window, nullptr, nullptr,
               RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  Sleep(700);
  RECT rect{};
  GetWindowRect(window, &rect);
  CopyFileW(ToWide(Paths().framebuffer).c_str(),
            ToWide(Paths().screenshot).c_str(), FALSE);
  WriteFileText(Paths().screenshot + ".geometry",
                std::to_string(rect.right - rect.left) + "x" +
                    std::to_string(rect.bottom - rect.top) + "+" +
                    std::to_string(rect.left) + "+" + std::to_string(rect.top) +
                    "\n");
}

// Follows the job of Update Table row 0 until it writes `last`: its
// restart countdown (beginning with `countdown`) shows on the way, and the
// window's controls come back at the end.  Returns the texts the row
// showed.
std::set<std::string> FollowJob(WindowDriver& driver, RemoteList& updates,
                                const std::string& countdown,
                                const std::string& last) {
  std::set<std::string> seen;
  WaitFor(
      [&] {
        seen.insert(updates.Text(0, 1));
        return seen.count(last) > 0;
      },
      kUpdateMs);
  EXPECT_EQ(seen.count(last), 1u)
      << "the row says \"" << updates.Text(0, 1) << "\"";
  EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const std::string& t) {
    return t.rfind(countdown, 0) == 0;
  })) << "no restart countdown in the row";
  EXPECT_TRUE(WaitFor(
      [&] { return IsWindowEnabled(driver.Control(kIdCancel)) != FALSE; },
      kStepMs));
  return seen;
}

// The password dialog with its texts and empty caption; the password
// typed into it and Login: the row moves down, checked, with `ready` as its
// text.
void LogIn(WindowDriver& driver, HWND password,
           const PasswordDialogTexts& texts, RemoteList& updates,
           const std::string& address, const std::string& ready) {
  EXPECT_EQ(TextOf(password), "");
  EXPECT_EQ(TextOf(GetDlgItem(password, kIdPasswordLabel)), texts.label);
  EXPECT_EQ(TextOf(GetDlgItem(password, kIdPasswordLogin)), texts.login);
  EXPECT_EQ(TextOf(GetDlgItem(password, kIdPasswordCancel)), texts.cancel);
  EXPECT_NE(StyleOf(GetDlgItem(password, kIdPasswordField)) & ES_PASSWORD, 0);
  SetWindowTextW(GetDlgItem(password, kIdPasswordField),
                 ToWide(kScannerPassword).c_str());
  PressButton(password, kIdPasswordLogin);
  ASSERT_TRUE(WaitFor([&] { return updates.RowCount() == 1; }, kStepMs));
  EXPECT_EQ(updates.Text(0, 0), address);
  EXPECT_EQ(updates.Text(0, 1), ready);
  EXPECT_TRUE(updates.Checked(0));
  EXPECT_TRUE(IsWindowEnabled(driver.Control(kIdUpdateStart)));
}

// "Update Start" and OK in the confirmation (`question`, empty: any box
// with OK and Cancel); the window is disabled while the job runs.
void StartUpdate(WindowDriver& driver, const std::string& question) {
  ASSERT_TRUE(driver.Click(kIdUpdateStart));
  const HWND confirm =
      question.empty() ? driver.WaitForDialog() : driver.WaitForBox(question);
  ASSERT_NE(confirm, nullptr) << "no confirmation";
  EXPECT_EQ(TextOf(confirm), "Refloq");
  EXPECT_NE(GetDlgItem(confirm, IDCANCEL), nullptr);
  PressButton(confirm, IDOK);
  EXPECT_TRUE(WaitFor(
      [&] { return IsWindowEnabled(driver.Control(kIdCancel)) == FALSE; },
      kStepMs));
}

// Close once the window is idle; the program ends, and the simulator says
// whether its image was intact.
void CloseAndJudge(WindowDriver& driver, Simulator& simulator) {
  ASSERT_TRUE(driver.Click(kIdCancel));
  const auto code = driver.program().process().WaitForExit(kStepMs);
  ASSERT_TRUE(code.has_value()) << "still running after Close";
  EXPECT_EQ(*code, 0u);
  const auto verdict = simulator.Stop();
  ASSERT_TRUE(verdict.has_value()) << simulator.Output();
  EXPECT_EQ(*verdict, 0u) << simulator.Output();
}

class Win32WindowUpdate : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Paths().scanner_sim.empty()) GTEST_SKIP() << "no --scanner-sim";
    ASSERT_FALSE(LocalAddress().empty())
        << "run inside scripts/netns-run --veth 1";
  }
  const std::vector<std::uint8_t> payload_ = Payload();
  const std::vector<std::uint8_t> package_ =
      firmware::PackFirmwareContainer(payload_);
  const std::string sha256_ = sim::Sha256Hex(payload_);
};

TEST_F(Win32WindowUpdate, SearchMoveDownAndUpdateThroughTheControls) {
  const std::string address = "127.0.0.2";
  Simulator simulator(address, sha256_, /*wsd=*/true);
  ASSERT_TRUE(simulator.WaitReady()) << simulator.Output();
  WindowDriver driver({"update", 1033, "", package_});
  ASSERT_NE(driver.window(), nullptr);
  ASSERT_TRUE(driver.WaitForUsbRow());
  RemoteList devices(driver.Control(kIdDeviceTable), driver.pid());
  RemoteList updates(driver.Control(kIdUpdateTable), driver.pid());

  // "Search Network Device": the scanner answers the probe and its status
  // query; the search ends with its message.
  ASSERT_TRUE(driver.Click(kIdSearchNetwork));
  const HWND added = driver.WaitForBox("Add IP Address Success.");
  ASSERT_NE(added, nullptr) << "no message after the search";
  EXPECT_EQ(TextOf(added), "Refloq");
  PressButton(added, IDOK);
  const int row = devices.Find(address);
  ASSERT_GE(row, 0);
  EXPECT_EQ(devices.Text(row, 1), "Ready");
  EXPECT_FALSE(devices.Checked(row));

  // Check its row, "↓", and Escape in the password dialog: the row stays,
  // unchecked, and nothing moves.
  const HWND cancelled = driver.CheckAndMoveDown(devices, row);
  ASSERT_NE(cancelled, nullptr) << "no password dialog";
  PostMessageW(cancelled, WM_KEYDOWN, VK_ESCAPE, 0);
  ASSERT_TRUE(WaitFor([&] { return !devices.Checked(row); }, kStepMs));
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(cancelled); }, kStepMs));
  EXPECT_EQ(devices.Find(address), row);
  EXPECT_EQ(devices.Text(row, 1), "Ready");
  EXPECT_EQ(updates.RowCount(), 0);

  // Again, with the password and Login.
  const HWND password = driver.CheckAndMoveDown(devices, row);
  ASSERT_NE(password, nullptr) << "no password dialog";
  LogIn(driver, password, {"Password", "Login", "Cancel"}, updates, address,
        "Ready");
  EXPECT_TRUE(WaitFor([&] { return devices.Find(address) < 0; }, kStepMs));

  // "Update Start", confirmed; the controls come back when the job has
  // written "Success.".
  StartUpdate(driver, "Begin the firmware update?");
  FollowJob(driver, updates, "Wait for 1:", "Success.");
  TakeScreenshot(driver.window());
  CloseAndJudge(driver, simulator);
}

TEST_F(Win32WindowUpdate, GermanLibraryGivesTheTextsOfWindowDialogAndJob) {
  if (Paths().lang_dll.empty()) GTEST_SKIP() << "no --lang-dll";
  const std::string address = "127.0.0.3";
  Simulator simulator(address, sha256_, /*wsd=*/false);
  ASSERT_TRUE(simulator.WaitReady()) << simulator.Output();
  WindowDriver driver({"german", 1031, Paths().lang_dll, package_});
  const HWND main = driver.window();
  ASSERT_NE(main, nullptr);
  ASSERT_TRUE(driver.WaitForUsbRow());
  RemoteList devices(driver.Control(kIdDeviceTable), driver.pid());
  RemoteList updates(driver.Control(kIdUpdateTable), driver.pid());

  EXPECT_EQ(TextOf(main), std::string("FW-Aktualisierung [Ver: ") +
                              REFLOQ_PROJECT_VERSION + "]");
  EXPECT_EQ(TextOf(driver.Control(kIdDeviceTableLabel)),
            "Ger\xC3\xA4tetabelle:");
  // The library lacks 165, 148 and 133: empty texts, no English ones.
  EXPECT_EQ(TextOf(driver.Control(kIdUpdateTableLabel)), "");
  EXPECT_EQ(TextOf(driver.Control(kIdSearchNetwork)), "");
  EXPECT_EQ(devices.ColumnText(0), "Ziel");
  EXPECT_EQ(devices.ColumnText(1), "Status (de)");
  EXPECT_EQ(devices.Text(0, 0), "USB");
  EXPECT_EQ(devices.Text(0, 1), "");

  // Enter on the typed address lists the scanner.
  Send(driver.Control(kIdAddressField), IPM_SETADDRESS, 0,
       MAKEIPADDRESS(127, 0, 0, 3));
  driver.Press(VK_RETURN);
  int row = -1;
  ASSERT_TRUE(WaitFor(
      [&] {
        row = devices.Find(address);
        return row >= 0;
      },
      kStepMs));
  EXPECT_EQ(devices.Text(row, 1), "Bereit");

  const HWND password = driver.CheckAndMoveDown(devices, row);
  ASSERT_NE(password, nullptr) << "no password dialog";
  LogIn(driver, password, {"Kennwort", "Anmelden", "Abbrechen"}, updates,
        address, "Bereit");

  // The question (143) is not in the library: an empty box with OK and
  // Cancel.  The job's countdown and final text are the library's.
  StartUpdate(driver, "");
  const auto seen = FollowJob(driver, updates, "Warten Sie 1:", "Erfolgreich.");
  for (const std::string& text : seen) {
    EXPECT_EQ(text.find("Wait for"), std::string::npos) << text;
  }
  CloseAndJudge(driver, simulator);
  EXPECT_EQ(driver.program().process().Output(), "Load Lang OK\n");
}

}  // namespace
}  // namespace refloq::win32::testing

// One update through Refloq.exe's own controls, inside a private network
// namespace under Wine: "Search Network Device" finds a simulated scanner,
// its row is checked and moved down with the password dialog answered,
// "Update Start" is confirmed, and the Update Table says "Success.".  The
// simulator then confirms the SHA-256 of the image it received.  A copy of
// the X server's screen is taken at the end (the screenshot in docs/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/window/control_ids.h"
#include "firmware/container_writer.h"
#include "platform/win32/wide_text.h"
#include "sim/digest.h"
#include "tests/win32_window/check_paths.h"
#include "tests/win32_window/child_process.h"
#include "tests/win32_window/remote_window.h"

namespace refloq::win32::testing {
namespace {

using namespace refloq::window;  // NOLINT: the control ids
using platform::win32::ToWide;

constexpr DWORD kStepMs = 30000;
constexpr DWORD kUpdateMs = 120000;
constexpr char kScannerAddress[] = "127.0.0.2";
constexpr char kPassword[] = "window-check";

std::vector<std::uint8_t> Payload() {
  std::vector<std::uint8_t> payload(64 * 1024 + 13);
  for (std::size_t i = 0; i < payload.size(); ++i) {
    payload[i] = static_cast<std::uint8_t>(i * 7 + (i >> 9));
  }
  return payload;
}

// The address a search probes from: the namespace's one veth end.
std::string LocalAddress() {
  const char* addresses = std::getenv("REFLOQ_NETNS_ADDRESSES");
  std::string first = addresses != nullptr ? addresses : "";
  return first.substr(0, first.find(' '));
}

class Simulator {
 public:
  Simulator(const std::string& folder, const std::string& sha256) {
    const std::string scenario = folder + "\\fleet.json";
    WriteFileText(scenario, std::string("{ \"scanners\": [ { \"address\": \"") +
                                kScannerAddress +
                                "\", \"downgrade_permission\": 1, \"login\": { "
                                "\"password\": \"" +
                                kPassword + "\" }, \"timeline\": {} } ] }");
    started_ = process_.Start(Paths().scanner_sim,
                              "--scenario \"" + scenario +
                                  "\" --wsd --wsd-interface " + LocalAddress() +
                                  " --wsd-delay 50 --expect-sha256 " + sha256 +
                                  " --stop-at-end-of-input",
                              folder + "\\scanner-sim.txt", true);
  }
  bool WaitReady() {
    return started_ &&
           WaitFor(
               [&] {
                 return process_.Output().find("scanner-sim: ready") !=
                        std::string::npos;
               },
               kStepMs);
  }
  // Stops it; its exit code (0: every image had the expected SHA-256).
  std::optional<DWORD> Stop() {
    process_.CloseInput();
    return process_.WaitForExit(kStepMs);
  }
  std::string Output() const { return process_.Output(); }

 private:
  ChildProcess process_;
  bool started_ = false;
};

class Driver {
 public:
  Driver(RefloqProcess& program, HWND window)
      : program_(program), window_(window) {}

  HWND Control(int id) const { return GetDlgItem(window_, id); }
  DWORD pid() { return program_.process().pid(); }

  // Clicks a button of the main window once it is enabled.
  bool Click(int id) {
    const HWND button = Control(id);
    if (!WaitFor([&] { return IsWindowEnabled(button) != FALSE; }, kStepMs)) {
      return false;
    }
    return PostMessageW(button, BM_CLICK, 0, 0) != FALSE;
  }
  // The dialog of the program that holds the static text `text`.
  HWND WaitForBox(const std::string& text) {
    HWND found = nullptr;
    WaitFor(
        [&] {
          for (HWND dialog : Dialogs()) {
            if (ChildWithText(dialog, "Static", text) != nullptr) {
              found = dialog;
            }
          }
          return found != nullptr;
        },
        kStepMs);
    return found;
  }
  // Checks a network row of the Device Table once the window is idle and
  // clicks "↓"; the password dialog that asks, or null.
  HWND CheckAndMoveDown(RemoteList& devices, int row) {
    if (!WaitFor([&] { return IsWindowEnabled(Control(kIdMoveDown)) != FALSE; },
                 kStepMs)) {
      return nullptr;
    }
    devices.SetChecked(row, true);
    return Click(kIdMoveDown) ? WaitForPasswordDialog() : nullptr;
  }
  // The password dialog: the one with the password field 1010.
  HWND WaitForPasswordDialog() {
    HWND found = nullptr;
    WaitFor(
        [&] {
          for (HWND dialog : Dialogs()) {
            const HWND field = GetDlgItem(dialog, kIdPasswordField);
            if (field != nullptr && ClassOf(field) == "Edit") found = dialog;
          }
          return found != nullptr;
        },
        kStepMs);
    return found;
  }
  std::vector<HWND> Dialogs() {
    const HWND main = window_;
    return TopWindowsOf(pid(), [main](HWND window) {
      return window != main && IsShown(window) && ClassOf(window) == "#32770";
    });
  }

 private:
  RefloqProcess& program_;
  HWND window_;
};

void PressButton(HWND dialog, int id) {
  PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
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

TEST(Win32WindowUpdate, SearchMoveDownAndUpdateThroughTheControls) {
  if (Paths().scanner_sim.empty()) GTEST_SKIP() << "no --scanner-sim";
  ASSERT_FALSE(LocalAddress().empty())
      << "run inside scripts/netns-run --veth 1";
  const std::vector<std::uint8_t> payload = Payload();
  ProgramFolderSetup setup{"update", 1033, "",
                           firmware::PackFirmwareContainer(payload)};
  Simulator simulator(Paths().work, sim::Sha256Hex(payload));
  ASSERT_TRUE(simulator.WaitReady()) << simulator.Output();

  RefloqProcess program(setup);
  const HWND main = program.WaitForMainWindow(kStepMs);
  ASSERT_NE(main, nullptr);
  Driver driver(program, main);
  RemoteList devices(driver.Control(kIdDeviceTable), driver.pid());
  RemoteList updates(driver.Control(kIdUpdateTable), driver.pid());
  ASSERT_TRUE(WaitFor([&] { return devices.RowCount() == 1; }, kStepMs));

  // "Search Network Device": the scanner answers the probe and its status
  // query; the search ends with its message.
  ASSERT_TRUE(driver.Click(kIdSearchNetwork));
  const HWND added = driver.WaitForBox("Add IP Address Success.");
  ASSERT_NE(added, nullptr) << "no message after the search";
  EXPECT_EQ(TextOf(added), "Refloq");
  PressButton(added, IDOK);
  const int row = devices.Find(kScannerAddress);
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
  EXPECT_EQ(devices.Find(kScannerAddress), row);
  EXPECT_EQ(devices.Text(row, 1), "Ready");
  EXPECT_EQ(updates.RowCount(), 0);

  // Again, with the password typed into the dialog and Login.
  const HWND password = driver.CheckAndMoveDown(devices, row);
  ASSERT_NE(password, nullptr) << "no password dialog";
  EXPECT_EQ(TextOf(password), "");
  EXPECT_EQ(TextOf(GetDlgItem(password, kIdPasswordLabel)), "Password");
  EXPECT_EQ(TextOf(GetDlgItem(password, kIdPasswordLogin)), "Login");
  EXPECT_EQ(TextOf(GetDlgItem(password, kIdPasswordCancel)), "Cancel");
  EXPECT_NE(StyleOf(GetDlgItem(password, kIdPasswordField)) & ES_PASSWORD, 0);
  SetWindowTextW(GetDlgItem(password, kIdPasswordField),
                 ToWide(kPassword).c_str());
  PressButton(password, kIdPasswordLogin);
  ASSERT_TRUE(WaitFor([&] { return updates.RowCount() == 1; }, kStepMs));
  EXPECT_EQ(updates.Text(0, 0), kScannerAddress);
  EXPECT_EQ(updates.Text(0, 1), "Ready");
  EXPECT_TRUE(updates.Checked(0));
  EXPECT_TRUE(
      WaitFor([&] { return devices.Find(kScannerAddress) < 0; }, kStepMs));

  // "Update Start", confirmed; the window stays disabled while the job
  // runs and comes back when it has written "Success.".
  ASSERT_TRUE(driver.Click(kIdUpdateStart));
  const HWND confirm = driver.WaitForBox("Begin the firmware update?");
  ASSERT_NE(confirm, nullptr) << "no confirmation";
  EXPECT_NE(GetDlgItem(confirm, IDCANCEL), nullptr);
  PressButton(confirm, IDOK);
  EXPECT_TRUE(WaitFor(
      [&] { return IsWindowEnabled(driver.Control(kIdCancel)) == FALSE; },
      kStepMs));
  ASSERT_TRUE(
      WaitFor([&] { return updates.Text(0, 1) == "Success."; }, kUpdateMs))
      << "the row says \"" << updates.Text(0, 1) << "\"";
  ASSERT_TRUE(WaitFor(
      [&] { return IsWindowEnabled(driver.Control(kIdCancel)) != FALSE; },
      kStepMs));
  TakeScreenshot(main);

  ASSERT_TRUE(driver.Click(kIdCancel));
  const auto code = program.process().WaitForExit(kStepMs);
  ASSERT_TRUE(code.has_value()) << "still running after Close";
  EXPECT_EQ(*code, 0u);
  const auto verdict = simulator.Stop();
  ASSERT_TRUE(verdict.has_value()) << simulator.Output();
  EXPECT_EQ(*verdict, 0u) << simulator.Output();
}

}  // namespace
}  // namespace refloq::win32::testing

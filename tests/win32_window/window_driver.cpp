/*
 * Drives the started program from outside through Win32 calls. The constructor starts the program
 * and waits for its main window, and every wait below polls through WaitFor for up to kStepMs.
 * Dialog lookups list the process's shown top-level "#32770" windows other than the main one and
 * return the first one a predicate accepts.
 */
#include "tests/win32_window/window_driver.h"

#include "app/window/control_ids.h"

namespace refloq::win32::testing {

WindowDriver::WindowDriver(const ProgramFolderSetup& setup)
    : program_(setup), window_(program_.WaitForMainWindow(kStepMs)) {}

bool WindowDriver::WaitForUsbRow() {
  RemoteList devices(Control(window::kIdDeviceTable), pid());
  return WaitFor([&] { return devices.RowCount() > 0; }, kStepMs);
}

bool WindowDriver::Click(int id) {
  const HWND button = Control(id);
  // A disabled button ignores BM_CLICK, so this waits until it is enabled; it returns false if it
  // stays disabled for kStepMs.
  if (!WaitFor([&] { return IsWindowEnabled(button) != FALSE; }, kStepMs)) {
    return false;
  }
  return PostMessageW(button, BM_CLICK, 0, 0) != FALSE;
}

void WindowDriver::Press(WPARAM key) {
  PostMessageW(window_, WM_KEYDOWN, key, 0);
}

HWND WindowDriver::CheckAndMoveDown(RemoteList& devices, int row) {
  // The row is checked only after "↓" is enabled, which is when the window is idle.
  if (!WaitFor(
          [&] {
            return IsWindowEnabled(Control(window::kIdMoveDown)) != FALSE;
          },
          kStepMs)) {
    return nullptr;
  }
  devices.SetChecked(row, true);
  return Click(window::kIdMoveDown) ? WaitForPasswordDialog() : nullptr;
}

std::vector<HWND> WindowDriver::Dialogs() {
  const HWND main = window_;
  return TopWindowsOf(pid(), [main](HWND window) {
    return window != main && IsShown(window) && ClassOf(window) == "#32770";
  });
}

HWND WindowDriver::WaitForDialogWhere(const std::function<bool(HWND)>& accept) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND dialog : Dialogs()) {
          if (accept(dialog)) {
            found = dialog;
            return true;
          }
        }
        return false;
      },
      kStepMs);
  // found stays null when the wait times out, because WaitFor's result is not kept.
  return found;
}

HWND WindowDriver::WaitForDialog() {
  return WaitForDialogWhere([](HWND) { return true; });
}

HWND WindowDriver::WaitForBox(const std::string& text) {
  return WaitForDialogWhere([&](HWND dialog) {
    return ChildWithText(dialog, "Static", text) != nullptr;
  });
}

HWND WindowDriver::WaitForPasswordDialog() {
  return WaitForDialogWhere([](HWND dialog) {
    const HWND field = GetDlgItem(dialog, window::kIdPasswordField);
    return field != nullptr && ClassOf(field) == "Edit";
  });
}

void PressButton(HWND dialog, int id) {
  PostMessageW(GetDlgItem(dialog, id), BM_CLICK, 0, 0);
}

}  // namespace refloq::win32::testing

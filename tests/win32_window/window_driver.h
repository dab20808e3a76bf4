#pragma once
// A started Refloq.exe and its main window, driven from outside as a user
// would: buttons clicked once enabled, keys typed, rows checked, and the
// program's dialogs (message boxes, the password dialog, the about box)
// found and answered.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/win32_window/child_process.h"
#include "tests/win32_window/remote_window.h"

namespace refloq::win32::testing {

// How long one step may take: a window to open, a dialog to show, a
// button to come back.
inline constexpr DWORD kStepMs = 30000;

class WindowDriver {
 public:
  // Starts the program in its folder and waits for its main window.
  explicit WindowDriver(const ProgramFolderSetup& setup);

  HWND window() const { return window_; }
  HWND Control(int id) const { return GetDlgItem(window_, id); }
  DWORD pid() { return program_.process().pid(); }
  RefloqProcess& program() { return program_; }

  // Waits for the "USB" row that the start adds after its status query.
  bool WaitForUsbRow();
  // Clicks a button of the main window once it is enabled.
  bool Click(int id);
  // Posts a key to the main window, as typed while it has the focus.
  void Press(WPARAM key);
  // Checks a row of the Device Table once the window is idle and clicks
  // "↓"; the password dialog that asks, or null.
  HWND CheckAndMoveDown(RemoteList& devices, int row);

  // The program's shown dialogs other than its main window.
  std::vector<HWND> Dialogs();
  // The first dialog that shows; null when none does in time.
  HWND WaitForDialog();
  // The dialog that holds the static text `text`.
  HWND WaitForBox(const std::string& text);
  // The password dialog: the one with the password field 1010.
  HWND WaitForPasswordDialog();

 private:
  HWND WaitForDialogWhere(const std::function<bool(HWND)>& accept);

  RefloqProcess program_;
  HWND window_;
};

// Clicks button `id` of a dialog.
void PressButton(HWND dialog, int id);

}  // namespace refloq::win32::testing

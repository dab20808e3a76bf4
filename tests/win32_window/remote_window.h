#pragma once
// Reads and drives the windows of another process through the Win32 API,
// as the window check needs them: texts, classes and states of windows,
// and the list views' columns, rows and check boxes (their messages take
// pointers, so the buffers live in the other process's memory).
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace refloq::win32::testing {

// SendMessage to another process's window that gives up after a few
// seconds (0 then) rather than hang the check when the program hangs.
LRESULT Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

std::string TextOf(HWND window);
std::string ClassOf(HWND window);
LONG_PTR StyleOf(HWND window);
LONG_PTR ExStyleOf(HWND window);
bool IsShown(HWND window);

// Every top-level window of process `pid` for which `accept` is true.
std::vector<HWND> TopWindowsOf(DWORD pid,
                               const std::function<bool(HWND)>& accept);
// The first child of `parent` whose class and text are as given.
HWND ChildWithText(HWND parent, const std::string& class_name,
                   const std::string& text);

// Polls `done` every 20 ms until it is true or `timeout_ms` has passed.
bool WaitFor(const std::function<bool()>& done, DWORD timeout_ms);

// A list view of another process.
class RemoteList {
 public:
  RemoteList(HWND list, DWORD pid);
  ~RemoteList();
  RemoteList(const RemoteList&) = delete;
  RemoteList& operator=(const RemoteList&) = delete;

  int RowCount() const;
  std::string Text(int row, int column) const;
  bool Checked(int row) const;
  void SetChecked(int row, bool checked);
  int ColumnCount() const;
  std::string ColumnText(int column) const;
  int ColumnWidth(int column) const;
  DWORD ExtendedStyle() const;
  // The row whose column 0 is `address`; -1 when none.
  int Find(const std::string& address) const;

 private:
  HWND list_;
  HANDLE process_ = nullptr;
  void* memory_ = nullptr;
};

}  // namespace refloq::win32::testing

/*
 * Implements the cross-process window helpers over Win32 messages. Every message goes through
 * Send, which gives 0 when the target does not answer within kAnswerMs, so a hung program yields
 * empty or zero results instead of blocking the check. Top-level windows are gathered by
 * EnumWindows, whose callback filters on process and predicate. RemoteList reserves one block of
 * memory in the target process when it is built. For a list-view message that takes a structure
 * pointer, the structure is written at the block's start with its text buffer right behind it. The
 * text is then read back from there.
 */
#include "tests/win32_window/remote_window.h"

#include <commctrl.h>

#include "platform/win32/wide_text.h"

namespace refloq::win32::testing {
namespace {

using platform::win32::FromWide;

// Room in the other process for one item or column and its text.
constexpr SIZE_T kRemoteBytes = 8192;
// kTextChars wide characters take 2048 bytes; together with an LVITEMW or LVCOLUMNW that fits in
// the kRemoteBytes block.
constexpr int kTextChars = 1024;
// How long a window of the program may take to answer one message.
constexpr UINT kAnswerMs = 5000;

// Reaches CollectWindow through the LPARAM; `accept` points at the caller's function, which lives
// until EnumWindows returns.
struct EnumState {
  DWORD pid;
  const std::function<bool(HWND)>* accept;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  if (pid == state->pid && (*state->accept)(window)) {
    state->found.push_back(window);
  }
  // Returning TRUE keeps the enumeration going, so every matching window is collected, not just
  // the first.
  return TRUE;
}

}  // namespace

LRESULT Send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  // SMTO_ABORTIFHUNG also makes the call return at once when the system considers the window's
  // thread hung.
  if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_ABORTIFHUNG,
                           kAnswerMs, &result)) {
    return 0;
  }
  return static_cast<LRESULT>(result);
}

std::string TextOf(HWND window) {
  wchar_t text[kTextChars] = {};
  // WM_GETTEXT: its text is copied across processes by the system.
  const auto length =
      Send(window, WM_GETTEXT, kTextChars, reinterpret_cast<LPARAM>(text));
  // WM_GETTEXT returns the number of characters copied, without the terminator, so that number
  // bounds the view; after a timeout it is 0 and the text is empty.
  return FromWide(std::wstring_view(text, static_cast<std::size_t>(length)));
}

std::string ClassOf(HWND window) {
  wchar_t name[256] = {};
  // GetClassNameW returns 0 on failure, which gives an empty name.
  const int length = GetClassNameW(window, name, 256);
  return FromWide(std::wstring_view(name, static_cast<std::size_t>(length)));
}

LONG_PTR StyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }
LONG_PTR ExStyleOf(HWND window) {
  return GetWindowLongPtrW(window, GWL_EXSTYLE);
}
bool IsShown(HWND window) { return (StyleOf(window) & WS_VISIBLE) != 0; }

std::vector<HWND> TopWindowsOf(DWORD pid,
                               const std::function<bool(HWND)>& accept) {
  EnumState state{pid, &accept, {}};
  EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

HWND ChildWithText(HWND parent, const std::string& class_name,
                   const std::string& text) {
  // Walks only the direct children, in z order, and returns the first match.
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
       child = GetWindow(child, GW_HWNDNEXT)) {
    if (ClassOf(child) == class_name && TextOf(child) == text) return child;
  }
  return nullptr;
}

bool WaitFor(const std::function<bool()>& done, DWORD timeout_ms) {
  // done is tried before the deadline is checked, so it runs at least once even with a zero
  // timeout.
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() > end) return false;
    Sleep(20);
  }
}

// The VM rights are needed to allocate, write and read in the target; if OpenProcess fails,
// memory_ stays null and Text gives "".
RemoteList::RemoteList(HWND list, DWORD pid) : list_(list) {
  process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ |
                             PROCESS_VM_WRITE | PROCESS_QUERY_INFORMATION,
                         FALSE, pid);
  if (process_ != nullptr) {
    memory_ = VirtualAllocEx(process_, nullptr, kRemoteBytes,
                             MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
}

RemoteList::~RemoteList() {
  if (memory_ != nullptr) VirtualFreeEx(process_, memory_, 0, MEM_RELEASE);
  if (process_ != nullptr) CloseHandle(process_);
}

int RemoteList::RowCount() const {
  return static_cast<int>(Send(list_, LVM_GETITEMCOUNT, 0, 0));
}

std::string RemoteList::Text(int row, int column) const {
  if (memory_ == nullptr) return {};
  auto* remote = static_cast<char*>(memory_);
  LVITEMW item{};
  item.iSubItem = column;
  item.cchTextMax = kTextChars;
  // pszText must be an address in the list's process, so it points just past the LVITEMW inside
  // the remote block.
  item.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVITEMW));
  WriteProcessMemory(process_, remote, &item, sizeof item, nullptr);
  // The list copies the text into the remote buffer and returns its length in characters, which
  // bounds the string read back below.
  const auto length = Send(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                           reinterpret_cast<LPARAM>(remote));
  wchar_t text[kTextChars] = {};
  ReadProcessMemory(process_, remote + sizeof(LVITEMW), text, sizeof text,
                    nullptr);
  return FromWide(std::wstring_view(text, static_cast<std::size_t>(length)));
}

bool RemoteList::Checked(int row) const {
  const auto state = Send(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(row),
                          LVIS_STATEIMAGEMASK);
  // The state image index sits in bits 12 to 15; with check box images, 1 means unchecked and 2
  // checked, so a state of 0x2000 reads as checked.
  return ((state & LVIS_STATEIMAGEMASK) >> 12) == 2;
}

void RemoteList::SetChecked(int row, bool checked) {
  LVITEMW item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = INDEXTOSTATEIMAGEMASK(checked ? 2 : 1);
  WriteProcessMemory(process_, memory_, &item, sizeof item, nullptr);
  Send(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row),
       reinterpret_cast<LPARAM>(memory_));
}

int RemoteList::ColumnCount() const {
  // The column count comes from the list's header control.
  const HWND header = reinterpret_cast<HWND>(Send(list_, LVM_GETHEADER, 0, 0));
  return static_cast<int>(Send(header, HDM_GETITEMCOUNT, 0, 0));
}

std::string RemoteList::ColumnText(int column) const {
  auto* remote = static_cast<char*>(memory_);
  LVCOLUMNW info{};
  info.mask = LVCF_TEXT;
  info.cchTextMax = kTextChars;
  info.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(LVCOLUMNW));
  wchar_t text[kTextChars] = {};
  // The remote text buffer is zeroed first, so a column whose text is not returned reads as empty;
  // the last character is forced to a terminator before conversion.
  WriteProcessMemory(process_, remote + sizeof(LVCOLUMNW), text, sizeof text,
                     nullptr);
  WriteProcessMemory(process_, remote, &info, sizeof info, nullptr);
  Send(list_, LVM_GETCOLUMNW, static_cast<WPARAM>(column),
       reinterpret_cast<LPARAM>(remote));
  ReadProcessMemory(process_, remote + sizeof(LVCOLUMNW), text, sizeof text,
                    nullptr);
  text[kTextChars - 1] = L'\0';
  return FromWide(text);
}

int RemoteList::ColumnWidth(int column) const {
  return static_cast<int>(
      Send(list_, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
}

DWORD RemoteList::ExtendedStyle() const {
  return static_cast<DWORD>(Send(list_, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
}

int RemoteList::Find(const std::string& address) const {
  // Compares column 0 exactly, and the first matching row wins.
  for (int row = 0; row < RowCount(); ++row) {
    if (Text(row, 0) == address) return row;
  }
  return -1;
}

}  // namespace refloq::win32::testing

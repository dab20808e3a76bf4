/*
 * Pushes the window model onto dialog 102 by reading each control's current state and writing only
 * what differs. The entry point sets the title and the string-table texts, then the wait check
 * box, then both lists (columns, extended style, rows), and last the enabled and visible flags of
 * the 13 kept controls. Texts pass through ToWide before they are compared with what the control
 * shows.
 */
#include "app/win32/dialog_sync.h"

#include <commctrl.h>

#include <array>
#include <string>
#include <vector>

#include "app/window/control_ids.h"
#include "platform/win32/wide_text.h"

namespace refloq::win32 {
namespace {

using platform::win32::ToWide;
using namespace refloq::window;  // NOLINT: the control ids

// Every control of dialog 102 whose state the logic keeps.
constexpr std::array<int, 13> kControls = {kIdDeviceTableLabel,
                                           kIdDeviceTable,
                                           kIdMoveDown,
                                           kIdMoveUp,
                                           kIdUpdateTableLabel,
                                           kIdUpdateTable,
                                           kIdSearchByAddress,
                                           kIdAddressField,
                                           kIdWaitForWake,
                                           kIdRecoverFw,
                                           kIdSearchNetwork,
                                           kIdUpdateStart,
                                           kIdCancel};

// The controls whose texts come from the string table at start.
constexpr std::array<int, 8> kTextControls = {
    kIdSearchByAddress,  kIdWaitForWake,     kIdRecoverFw,
    kIdSearchNetwork,    kIdUpdateStart,     kIdCancel,
    kIdDeviceTableLabel, kIdUpdateTableLabel};

// Sizes the buffer from the reported length plus one for the terminator, then trims it to the
// count actually copied: a 5-character text gets a 6-character buffer and ends as 5 characters.
std::wstring WindowText(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1,
                    L'\0');
  text.resize(static_cast<std::size_t>(
      GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

void SetTextIfChanged(HWND window, const std::string& text) {
  const std::wstring wide = ToWide(text);
  if (WindowText(window) != wide) SetWindowTextW(window, wide.c_str());
}

void SyncControl(HWND control, const ControlState& state) {
  // IsWindowEnabled returns a BOOL, so it is turned into a bool by comparing with FALSE before it
  // is matched against the model.
  if ((IsWindowEnabled(control) != FALSE) != state.enabled) {
    EnableWindow(control, state.enabled ? TRUE : FALSE);
  }
  // Reads the control's own WS_VISIBLE bit rather than IsWindowVisible, so a control counts as
  // shown even while its parent is still hidden.
  const bool visible =
      (GetWindowLongPtrW(control, GWL_STYLE) & WS_VISIBLE) != 0;
  if (visible != state.visible) {
    ShowWindow(control, state.visible ? SW_SHOW : SW_HIDE);
  }
}

std::wstring ItemText(HWND list, int row, int column) {
  // A fixed 1024-character buffer; the message returns the number of characters copied, and the
  // string is cut to that length.
  std::wstring text(1024, L'\0');
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = text.data();
  item.cchTextMax = static_cast<int>(text.size());
  const auto length =
      SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row),
                   reinterpret_cast<LPARAM>(&item));
  text.resize(static_cast<std::size_t>(length));
  return text;
}

void SetItemText(HWND list, int row, int column, const std::string& text) {
  std::wstring wide = ToWide(text);
  // An equal text is not written again, so the row is not redrawn.
  if (ItemText(list, row, column) == wide) return;
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = wide.data();
  SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row),
               reinterpret_cast<LPARAM>(&item));
}

// Columns are matched by position: an existing one gets only its title and sub-item, a missing one
// is inserted with the model's width.
void SyncColumns(HWND list, const std::vector<ListColumn>& columns) {
  const HWND header = ListView_GetHeader(list);
  const int present = Header_GetItemCount(header);
  for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
    std::wstring title = ToWide(columns[static_cast<std::size_t>(i)].header);
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_SUBITEM;
    column.pszText = title.data();
    column.iSubItem = i;
    if (i < present) {
      // The width is the user's once the column exists.
      SendMessageW(list, LVM_SETCOLUMNW, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(&column));
    } else {
      // For example, with one column present and a model width of 120 for column 1, column 1 is
      // created 120 wide while column 0 keeps whatever width it has.
      column.mask |= LVCF_WIDTH;
      column.cx = columns[static_cast<std::size_t>(i)].width;
      SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i),
                   reinterpret_cast<LPARAM>(&column));
    }
  }
}

void SyncRows(HWND list, const WindowModel& model, int id) {
  const std::vector<TableRow> rows = model.Rows(id);
  const int wanted = static_cast<int>(rows.size());
  // Surplus rows go from the end, so the rows that stay keep the indices of the model's first
  // rows.
  while (ListView_GetItemCount(list) > wanted) {
    ListView_DeleteItem(list, ListView_GetItemCount(list) - 1);
  }
  // Missing rows are appended empty at the current count: 3 shown and 5 wanted inserts rows 3 and
  // 4, whose texts and boxes the loop below fills.
  while (ListView_GetItemCount(list) < wanted) {
    LVITEMW item{};
    item.mask = LVIF_TEXT;
    item.iItem = ListView_GetItemCount(list);
    item.pszText = const_cast<wchar_t*>(L"");
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  for (int i = 0; i < wanted; ++i) {
    const TableRow& row = rows[static_cast<std::size_t>(i)];
    SetItemText(list, i, 0, row.AddressText());
    SetItemText(list, i, 1, model.TextOf(row.status));
    // Written only on a difference, because each write makes the list send LVN_ITEMCHANGED to the
    // dialog.
    if ((ListView_GetCheckState(list, i) != FALSE) != row.checked) {
      ListView_SetCheckState(list, i, row.checked ? TRUE : FALSE);
    }
  }
}

void SyncList(HWND dialog, const WindowModel& model, int id) {
  const HWND list = GetDlgItem(dialog, id);
  // Columns are settled before the rows, so row texts are written against the model's column set.
  SyncColumns(list, model.Columns(id));
  const DWORD style = model.ListStyle(id);
  // Compared as a whole, so check boxes appear or vanish only when the model's style actually
  // differs.
  if (ListView_GetExtendedListViewStyle(list) != style) {
    ListView_SetExtendedListViewStyle(list, style);
  }
  SyncRows(list, model, id);
}

}  // namespace

void SyncDialogFromModel(HWND dialog, const WindowModel& model) {
  SetTextIfChanged(dialog, model.Title());
  for (int id : kTextControls) {
    SetTextIfChanged(GetDlgItem(dialog, id), model.Control(id).text);
  }
  const bool wait = model.Control(kIdWaitForWake).checked;
  // The only state set without comparing first; the hidden check box is written on every sync.
  CheckDlgButton(dialog, kIdWaitForWake, wait ? BST_CHECKED : BST_UNCHECKED);
  SyncList(dialog, model, kIdDeviceTable);
  SyncList(dialog, model, kIdUpdateTable);
  for (int id : kControls)
    SyncControl(GetDlgItem(dialog, id), model.Control(id));
}

}  // namespace refloq::win32

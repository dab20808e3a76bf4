/*
 * Hosts the window logic in dialog 102 and connects it to Win32. Logic changes arrive through
 * ModelChanged, which posts at most one redraw message; the dialog thread answers it by syncing
 * the controls from the model. Message boxes and the password dialog are run on the dialog thread
 * through calls_. Clicks, user check-box changes and the caption menu become calls on the logic,
 * and a session end is refused and blocked while an image is under way.
 */
#include "app/win32/main_dialog.h"

#include <commctrl.h>

#include <utility>

#include "app/win32/about_box.h"
#include "app/win32/dialog_sync.h"
#include "app/win32/password_dialog.h"
#include "app/win32/resource_ids.h"
#include "app/window/control_ids.h"
#include "platform/module_path.h"
#include "platform/win32/wide_text.h"

namespace refloq::win32 {
namespace {

using platform::win32::ToWide;

// The application's name: the program file's name without extension, the
// caption of its message boxes.
std::string ApplicationName() {
  return platform::SplitPath(platform::ModuleFilePath()).name;
}

HICON LoadMainIcon(HINSTANCE instance, int metric_x, int metric_y) {
  // Loads at the size the system reports for these metrics, so the big and small icons are
  // separate handles that the destructor frees.
  return static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(REFLOQ_IDI_MAIN), IMAGE_ICON,
                 GetSystemMetrics(metric_x), GetSystemMetrics(metric_y), 0));
}

// The IP address field's text: "0.0.0.0" when every part is blank, blank
// parts read as 0.
std::string AddressFieldText(HWND field) {
  DWORD address = 0;
  SendMessageW(field, IPM_GETADDRESS, 0, reinterpret_cast<LPARAM>(&address));
  return std::to_string(FIRST_IPADDRESS(address)) + "." +
         std::to_string(SECOND_IPADDRESS(address)) + "." +
         std::to_string(THIRD_IPADDRESS(address)) + "." +
         std::to_string(FOURTH_IPADDRESS(address));
}

}  // namespace

MainDialog::MainDialog(HINSTANCE instance, window::WindowServices services)
    : instance_(instance), application_name_(ApplicationName()) {
  // Made in the constructor, before Run, so the logic exists when WM_INITDIALOG calls into it.
  window_ = std::make_unique<window::MainWindow>(*this, std::move(services));
}

MainDialog::~MainDialog() {
  // Waits for the command and the workers; their changes and questions
  // find no window any more.
  window_.reset();
  if (big_icon_ != nullptr) DestroyIcon(big_icon_);
  if (small_icon_ != nullptr) DestroyIcon(small_icon_);
}

void MainDialog::Run() {
  // The object pointer rides in the init parameter so DialogProc can find it; returns once
  // EndDialog is called.
  DialogBoxParamW(instance_, MAKEINTRESOURCEW(REFLOQ_IDD_MAIN), nullptr,
                  &MainDialog::DialogProc, reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK MainDialog::DialogProc(HWND dialog, UINT message,
                                        WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    // Stored before anything else, so this message and every later one finds the object.
    SetWindowLongPtrW(dialog, DWLP_USER, lparam);
    auto* self = reinterpret_cast<MainDialog*>(lparam);
    self->dialog_ = dialog;
  }
  auto* self =
      reinterpret_cast<MainDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  // Messages that come before WM_INITDIALOG, such as WM_SETFONT, find no pointer yet and get
  // FALSE.
  return self != nullptr ? self->Handle(message, wparam, lparam) : FALSE;
}

INT_PTR MainDialog::Handle(UINT message, WPARAM wparam, LPARAM lparam) {
  const HWND dialog = dialog_.load();
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog();
      return TRUE;
    case kRedrawMessage:
      // Cleared before redrawing, so a change made during the redraw posts a new message instead
      // of being lost.
      redraw_posted_ = false;
      Redraw();
      KeepShutdownBlockTrue();
      return TRUE;
    case WM_QUERYENDSESSION:
      // A dialog procedure returns a real result through DWLP_MSGRESULT; TRUE here only marks the
      // message handled. A true result lets the session end, false refuses.
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT, OnQueryEndSession());
      return TRUE;
    case WindowThreadCalls::kMessage:
      calls_.RunPending();
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) OnCommand(LOWORD(wparam));
      return TRUE;
    case WM_NOTIFY:
      // Only observed: every notification keeps its default result.
      OnListNotify(*reinterpret_cast<const NMHDR*>(lparam));
      return FALSE;
    case WM_SYSCOMMAND:
      // The system uses the low four bits of a system command, so they are masked off before
      // comparing.
      if ((wparam & 0xFFF0) == REFLOQ_IDM_ABOUT) {
        RunAboutBox(instance_, dialog);
        return TRUE;
      }
      return FALSE;
    case WM_NCRBUTTONUP:
      if (wparam == HTCAPTION) {
        OnCaptionMenu(lparam);
        return TRUE;
      }
      return FALSE;
    case WM_QUERYDRAGICON:
      SetWindowLongPtrW(dialog, DWLP_MSGRESULT,
                        reinterpret_cast<LONG_PTR>(small_icon_));
      return TRUE;
    case WM_DESTROY:
      // Done while the window still exists; dialog_ is cleared last, so ModelChanged and Redraw
      // stop using the handle.
      if (blocking_shutdown_) ShutdownBlockReasonDestroy(dialog);
      blocking_shutdown_ = false;
      calls_.Detach();
      dialog_ = nullptr;
      return FALSE;
    default:
      return FALSE;
  }
}

void MainDialog::OnInitDialog() {
  const HWND dialog = dialog_.load();
  // Attached first, so calls queued from here on reach this window.
  calls_.Attach(dialog);
  // The about item joins the system menu when the window has one; dialog
  // 102 has none, so the caption's context menu offers it (OnCaptionMenu).
  const std::wstring about = ToWide(window_->AboutMenuText());
  if (const HMENU menu = GetSystemMenu(dialog, FALSE);
      menu != nullptr && !about.empty()) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, REFLOQ_IDM_ABOUT, about.c_str());
  }
  big_icon_ = LoadMainIcon(instance_, SM_CXICON, SM_CYICON);
  small_icon_ = LoadMainIcon(instance_, SM_CXSMICON, SM_CYSMICON);
  SendMessageW(dialog, WM_SETICON, ICON_BIG,
               reinterpret_cast<LPARAM>(big_icon_));
  SendMessageW(dialog, WM_SETICON, ICON_SMALL,
               reinterpret_cast<LPARAM>(small_icon_));
  // The logic starts once the icons are set, and the first Redraw shows its initial model.
  window_->OnInitDialog();
  Redraw();
}

void MainDialog::OnCommand(int id) {
  // Close, Escape and Alt+F4: the logic refuses while anything runs.
  if (id == window::kIdCancel) {
    if (window_->OnCloseButton()) EndDialog(dialog_.load(), IDCANCEL);
    return;
  }
  struct Command {
    int id;
    void (window::MainWindow::*handler)();
    bool reads_address;  // the IP address field is handed over first
  };
  static constexpr Command kCommands[] = {
      {IDOK, &window::MainWindow::OnEnterKey, true},  // Enter
      {window::kIdSearchByAddress, &window::MainWindow::OnSearchByAddress,
       true},
      {window::kIdSearchNetwork, &window::MainWindow::OnSearchNetwork, false},
      {window::kIdMoveDown, &window::MainWindow::OnMoveDown, false},
      {window::kIdMoveUp, &window::MainWindow::OnMoveUp, false},
      {window::kIdUpdateStart, &window::MainWindow::OnUpdateStart, false},
      {window::kIdRecoverFw, &window::MainWindow::OnRecoverFw, false},
  };
  for (const Command& command : kCommands) {
    if (command.id != id) continue;
    // The field is read here on the dialog thread and handed to the logic before the handler that
    // needs it.
    if (command.reads_address) ReadAddressField();
    (window_.get()->*command.handler)();
    return;
  }
}

void MainDialog::OnListNotify(const NMHDR& header) {
  const int id = static_cast<int>(header.idFrom);
  // redrawing_ screens out the notifications that SyncDialogFromModel itself causes when it writes
  // check boxes.
  if (header.code != LVN_ITEMCHANGED || redrawing_ ||
      (id != window::kIdDeviceTable && id != window::kIdUpdateTable)) {
    return;
  }
  const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
  // Only a check box the user changed: not the selection, not the box a
  // row gets when the list starts showing check boxes.
  const UINT old_box = change.uOldState & LVIS_STATEIMAGEMASK;
  const UINT new_box = change.uNewState & LVIS_STATEIMAGEMASK;
  // The state image index 0 means no box yet, 1 unchecked, 2 checked; a change away from 0 is the
  // list adding boxes, not a user click.
  if ((change.uChanged & LVIF_STATE) == 0 || change.iItem < 0 ||
      old_box == new_box || old_box == 0) {
    return;
  }
  const bool checked =
      ListView_GetCheckState(header.hwndFrom, change.iItem) != FALSE;
  if (id == window::kIdDeviceTable) {
    window_->OnDeviceTableChanged(change.iItem, checked);
  } else {
    window_->OnUpdateTableChanged(change.iItem, checked);
  }
}

void MainDialog::OnCaptionMenu(LPARAM screen_point) {
  const std::wstring about = ToWide(window_->AboutMenuText());
  if (about.empty()) return;
  const HMENU menu = CreatePopupMenu();
  AppendMenuW(menu, MF_STRING, REFLOQ_IDM_ABOUT, about.c_str());
  const HWND dialog = dialog_.load();
  // TPM_RETURNCMD returns the chosen id instead of posting WM_COMMAND; 0 means the menu was
  // dismissed.
  const int chosen = static_cast<int>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON,
      static_cast<short>(LOWORD(screen_point)),
      static_cast<short>(HIWORD(screen_point)), 0, dialog, nullptr));
  DestroyMenu(menu);
  if (chosen != 0) {
    // Sent as a system command so the choice takes the same path as the system-menu item.
    SendMessageW(dialog, WM_SYSCOMMAND, static_cast<WPARAM>(chosen), 0);
  }
}

void MainDialog::Redraw() {
  const HWND dialog = dialog_.load();
  if (dialog == nullptr) return;
  redrawing_ = true;
  SyncDialogFromModel(dialog, window_->model());
  redrawing_ = false;
}

bool MainDialog::OnQueryEndSession() {
  if (!window_->ImageUnderWay()) return true;
  if (!blocking_shutdown_) {
    // Registered once; while it stands, the text is shown to the user ending the session, and
    // every query during the write is refused.
    blocking_shutdown_ =
        ShutdownBlockReasonCreate(dialog_.load(),
                                  L"Firmware is being written into a scanner. "
                                  L"Ending the session now would leave the "
                                  L"scanner half written.") != 0;
  }
  return false;
}

void MainDialog::KeepShutdownBlockTrue() {
  // Called after each redraw; the block is dropped only once no image is under way.
  if (!blocking_shutdown_ || window_->ImageUnderWay()) return;
  ShutdownBlockReasonDestroy(dialog_.load());
  blocking_shutdown_ = false;
}

void MainDialog::ReadAddressField() {
  window_->SetAddressField(
      AddressFieldText(GetDlgItem(dialog_.load(), window::kIdAddressField)));
}

void MainDialog::ModelChanged(const window::ModelChange&) {
  const HWND dialog = dialog_.load();
  // exchange lets only the first change since the last redraw post, so many changes cost a single
  // message.
  if (dialog == nullptr || redraw_posted_.exchange(true)) return;
  // A failed post clears the flag, so the next change tries again.
  if (!PostMessageW(dialog, kRedrawMessage, 0, 0)) redraw_posted_ = false;
}

window::MessageAnswer MainDialog::ShowMessage(std::string_view text,
                                              std::string_view caption,
                                              window::MessageButtons buttons) {
  const std::wstring body = ToWide(text);
  const std::wstring title =
      ToWide(caption.empty() ? std::string_view(application_name_) : caption);
  const UINT type =
      buttons == window::MessageButtons::kOk ? MB_OK : MB_OKCANCEL;
  // calls_ runs the box on the window's thread; kCancel is the fallback answer passed to it.
  return calls_.Call<window::MessageAnswer>(
      [&] {
        const int answer =
            MessageBoxW(dialog_.load(), body.c_str(), title.c_str(), type);
        // Any answer but OK, including a box closed with Escape, counts as Cancel.
        return answer == IDOK ? window::MessageAnswer::kOk
                              : window::MessageAnswer::kCancel;
      },
      window::MessageAnswer::kCancel);
}

window::PasswordAnswer MainDialog::AskPassword(
    const window::PasswordDialogTexts& texts) {
  // As in ShowMessage, the dialog runs on the window's thread, owned by the main dialog, with an
  // empty answer as the fallback.
  return calls_.Call<window::PasswordAnswer>(
      [&] { return RunPasswordDialog(instance_, dialog_.load(), texts); },
      window::PasswordAnswer{});
}

}  // namespace refloq::win32

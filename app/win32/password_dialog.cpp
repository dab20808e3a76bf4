/*
 * Runs a modal password dialog whose label and buttons take the caller's texts, and returns
 * whether Login was pressed along with the typed text. RunPasswordDialog keeps a
 * PasswordDialogState on its own stack and passes its address through DialogBoxParamW.
 * PasswordProc stores that address in the dialog's DWLP_USER slot on WM_INITDIALOG and writes the
 * answer into it before ending the dialog, so the state must outlive the modal loop.
 */
#include "app/win32/password_dialog.h"

#include <string>

#include "app/win32/resource_ids.h"
#include "app/window/control_ids.h"
#include "platform/win32/wide_text.h"

namespace refloq::win32 {
namespace {

// The texts are borrowed from the caller for the dialog's life; PasswordProc fills answer.
struct PasswordDialogState {
  const window::PasswordDialogTexts* texts = nullptr;
  window::PasswordAnswer answer;
};

void SetText(HWND dialog, int id, const std::string& text) {
  SetDlgItemTextW(dialog, id, platform::win32::ToWide(text).c_str());
}

// The field's text, read into a buffer that is wiped afterwards; the
// field itself is emptied too.
std::string TakeTypedText(HWND dialog) {
  const HWND field = GetDlgItem(dialog, window::kIdPasswordField);
  const int length = GetWindowTextLengthW(field);
  // One extra character holds the terminator that GetWindowTextW writes; only the `read`
  // characters are converted.
  std::wstring typed(static_cast<std::size_t>(length) + 1, L'\0');
  const int read = GetWindowTextW(field, typed.data(), length + 1);
  std::string utf8 = platform::win32::FromWide(
      std::wstring_view(typed.data(), static_cast<std::size_t>(read)));
  // SecureZeroMemory is not dropped as a dead store before the buffer is freed.
  SecureZeroMemory(typed.data(), typed.size() * sizeof(wchar_t));
  SetWindowTextW(field, L"");
  return utf8;
}

INT_PTR CALLBACK PasswordProc(HWND dialog, UINT message, WPARAM wparam,
                              LPARAM lparam) {
  // Null until WM_INITDIALOG stores the state below.
  auto* state = reinterpret_cast<PasswordDialogState*>(
      GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      state = reinterpret_cast<PasswordDialogState*>(lparam);
      SetWindowLongPtrW(dialog, DWLP_USER, lparam);
      SetText(dialog, window::kIdPasswordLabel, state->texts->label);
      SetText(dialog, window::kIdPasswordLogin, state->texts->login);
      SetText(dialog, window::kIdPasswordCancel, state->texts->cancel);
      return TRUE;  // the focus goes to the password field
    case WM_COMMAND:
      if (LOWORD(wparam) == window::kIdPasswordLogin) {
        state->answer.login = true;
        state->answer.text = TakeTypedText(dialog);
        EndDialog(dialog, IDOK);
        return TRUE;
      }
      if (LOWORD(wparam) == window::kIdPasswordCancel) {
        // Cancel never reads the field, so no typed text leaves the dialog.
        state->answer.login = false;
        EndDialog(dialog, IDCANCEL);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

window::PasswordAnswer RunPasswordDialog(
    HINSTANCE instance, HWND owner, const window::PasswordDialogTexts& texts) {
  PasswordDialogState state;
  state.texts = &texts;
  DialogBoxParamW(instance, MAKEINTRESOURCEW(REFLOQ_IDD_PASSWORD), owner,
                  PasswordProc, reinterpret_cast<LPARAM>(&state));
  return std::move(state.answer);
}

}  // namespace refloq::win32

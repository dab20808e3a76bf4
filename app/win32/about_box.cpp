/*
 * Shows the about dialog modally over its owner; the procedure accepts the default focus on init
 * and ends the dialog with the pressed button's id.
 */
#include "app/win32/about_box.h"

#include "app/win32/resource_ids.h"

namespace refloq::win32 {
namespace {

INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wparam, LPARAM) {
  if (message == WM_INITDIALOG) return TRUE;
  // Enter arrives as IDOK and Escape as IDCANCEL.
  if (message == WM_COMMAND &&
      (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

}  // namespace

void RunAboutBox(HINSTANCE instance, HWND owner) {
  DialogBoxParamW(instance, MAKEINTRESOURCEW(REFLOQ_IDD_ABOUT), owner,
                  AboutProc, 0);
}

}  // namespace refloq::win32

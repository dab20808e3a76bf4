#pragma once
// The password dialog (dialog 172), run modally over `owner` on the
// window's thread: its label and buttons take the texts given, its caption
// stays empty.  Login (also Enter) returns what was typed, as UTF-8;
// Cancel, Escape and closing it return no login.  The typed text is wiped
// from the dialog's buffers once read.
#include <windows.h>

#include "app/window/dialog_view.h"

namespace refloq::win32 {

window::PasswordAnswer RunPasswordDialog(
    HINSTANCE instance, HWND owner, const window::PasswordDialogTexts& texts);

}  // namespace refloq::win32

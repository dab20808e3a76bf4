#pragma once
// The about box (dialog 100), modal over `owner`; OK, Enter and Escape end
// it.
#include <windows.h>

namespace refloq::win32 {

void RunAboutBox(HINSTANCE instance, HWND owner);

}  // namespace refloq::win32

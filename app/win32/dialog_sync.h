#pragma once
// Draws the main dialog's controls from the window model: the title, each
// control's enabled and visible state, the texts the logic sets, the
// hidden check box, and both lists (columns, extended style, rows with
// their texts and check boxes).  Only what differs is written, so a redraw
// after every change stays cheap and a list keeps its selection and
// scrolling.
//
// Threads: the window's thread only.  Writing a row's check box makes the
// list notify its parent; the caller ignores those notifications while
// this runs.
#include <windows.h>

#include "app/window/window_model.h"

namespace refloq::win32 {

void SyncDialogFromModel(HWND dialog, const window::WindowModel& model);

}  // namespace refloq::win32

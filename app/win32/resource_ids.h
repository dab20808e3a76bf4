// The ids of the window program's own resources, shared by window.rc and
// the C++ view.  Plain #defines: the resource compiler reads this file too.
// The controls' ids are app/window/control_ids.h's.
#pragma once

#define REFLOQ_IDD_ABOUT 100
#define REFLOQ_IDD_MAIN 102
#define REFLOQ_IDI_MAIN 128
#define REFLOQ_IDD_PASSWORD 172
// The about item of the window's menu (a system command).
#define REFLOQ_IDM_ABOUT 0x0010

#pragma once
// The start-up's window side for the Win32 program: the common controls,
// the restart registration, and the main dialog run modally.  The main
// dialog and its logic are destroyed when the dialog ends, before the
// language library is released, so no worker reads a text after that.
#include <windows.h>

#include "app/refloq_app.h"

namespace refloq::win32 {

class WindowShell final : public app::AppShell {
 public:
  explicit WindowShell(HINSTANCE instance) : instance_(instance) {}

  void InitFramework() override;
  void RunMainWindow() override;
  void DestroyShellManager() override {}
  void DestroyMainWindow() override {}

 private:
  HINSTANCE instance_;
};

}  // namespace refloq::win32

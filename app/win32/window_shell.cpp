#include "app/win32/window_shell.h"

#include <commctrl.h>

#include "app/win32/main_dialog.h"
#include "app/window/window_services.h"

namespace refloq::win32 {

void WindowShell::InitFramework() {
  // Every standard class (0xFF); the IP address field's class is not
  // among them, so it is asked for by name.
  INITCOMMONCONTROLSEX classes{sizeof(classes), 0xFF};
  InitCommonControlsEx(&classes);
  classes.dwICC = ICC_INTERNET_CLASSES;
  InitCommonControlsEx(&classes);
  // Restart after an update of the system, nothing more.
  RegisterApplicationRestart(nullptr, 0);
}

void WindowShell::RunMainWindow() {
  MainDialog dialog(instance_, window::WindowServicesOfProgram());
  dialog.Run();
}

}  // namespace refloq::win32

// Refloq.exe: the window program.  It reads REFLOQ_TIME_SCALE (tests run
// it on a compressed clock) and nothing else from its environment or its
// command line.
#include <windows.h>

#include <string>

#include "app/refloq_app.h"
#include "app/win32/console_route.h"
#include "app/win32/library_search.h"
#include "app/win32/window_shell.h"
#include "platform/clock.h"
#include "platform/console.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  refloq::win32::RestrictLibrarySearchToSystemFolder();
  refloq::win32::RouteConsoleTexts();
  if (!refloq::platform::Clock::SetScaleFromEnvironment()) {
    refloq::platform::WriteConsoleText(
        std::string(refloq::platform::kTimeScaleRefusedText) + "\n");
    return 2;
  }
  refloq::win32::WindowShell shell(instance);
  refloq::app::CRefloqApp app(shell);
  app.InitInstance();
  return 0;
}

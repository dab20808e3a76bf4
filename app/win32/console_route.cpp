#include "app/win32/console_route.h"

#include <windows.h>

#include "platform/console.h"
#include "platform/win32/wide_text.h"

namespace refloq::win32 {
namespace {

bool HasStandardOutput() {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  return out != nullptr && out != INVALID_HANDLE_VALUE &&
         GetFileType(out) != FILE_TYPE_UNKNOWN;
}

}  // namespace

void RouteConsoleTexts() {
  // A file or pipe given by the parent: the platform's writer uses it.
  if (HasStandardOutput()) return;
  if (AttachConsole(ATTACH_PARENT_PROCESS)) {
    const HANDLE console =
        CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
      SetStdHandle(STD_OUTPUT_HANDLE, console);
      return;
    }
  }
  // Installed for the rest of the process.
  static const platform::ScopedConsoleCapture to_debugger(
      [](std::string_view text) {
        OutputDebugStringW(platform::win32::ToWide(text).c_str());
      });
}

}  // namespace refloq::win32

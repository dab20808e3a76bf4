#include "platform/state_folder.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace refloq::platform {

std::string UserStateFolder() {
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length =
      GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, MAX_PATH + 1);
  if (length == 0 || length > MAX_PATH) return {};
  return win32::FromWide(std::wstring_view(buffer, length)) + "\\Refloq";
}

}  // namespace refloq::platform

#include "app/win32/library_search.h"

#include <windows.h>

namespace refloq::win32 {

void RestrictLibrarySearchToSystemFolder() {
  // Looked up rather than imported: a Windows 7 without the update lacks
  // it, and the program must still start there.
  using SetDefaultDllDirectoriesFn = BOOL(WINAPI*)(DWORD);
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  const auto set_default =
      reinterpret_cast<SetDefaultDllDirectoriesFn>(reinterpret_cast<void*>(
          GetProcAddress(kernel32, "SetDefaultDllDirectories")));
  if (set_default != nullptr) set_default(LOAD_LIBRARY_SEARCH_SYSTEM32);
  SetDllDirectoryW(L"");
}

}  // namespace refloq::win32

/*
 * Gives a named lock shared by every process on the machine by holding an exclusive lock on the
 * first byte of a file in a common folder. MachineLockFolder picks the folder: a replaced one if
 * set, else Refloq\Locks under ProgramData, created on demand. TryTake opens or creates the file
 * and tries the lock without waiting. Release closes the handle, which ends the lock.
 */
#include "platform/machine_lock.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace refloq::platform {
namespace internal {
std::string ReplacedMachineLockFolder();
}  // namespace internal

std::string MachineLockFolder() {
  std::string replaced = internal::ReplacedMachineLockFolder();
  if (!replaced.empty()) return replaced;
  wchar_t buffer[MAX_PATH + 1];
  const DWORD length =
      GetEnvironmentVariableW(L"ProgramData", buffer, MAX_PATH + 1);
  // A result above MAX_PATH is the buffer size the value would need, so a longer value gives no
  // folder rather than a truncated one.
  if (length == 0 || length > MAX_PATH) return {};
  // ProgramData lets every user add files and read those of others, which
  // is all a lock needs.
  std::wstring folder(buffer, length);
  folder += L"\\Refloq";
  // Failures here, an existing folder included, are ignored; the attribute check below decides.
  CreateDirectoryW(folder.c_str(), nullptr);
  folder += L"\\Locks";
  CreateDirectoryW(folder.c_str(), nullptr);
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return {};
  }
  return win32::FromWide(folder);
}

Result<MachineLock, MachineLockCause> MachineLock::TryTake(
    std::string_view name) {
  const std::string folder = MachineLockFolder();
  if (folder.empty()) return Fail(MachineLockCause::kUnavailable);
  const std::wstring path =
      win32::ToWide(folder + "\\" + MachineLockFileName(name));
  HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(MachineLockCause::kUnavailable);
  OVERLAPPED at{};
  if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                  1, 0, &at)) {
    const DWORD error = GetLastError();
    CloseHandle(file);
    // Only ERROR_LOCK_VIOLATION means another holder has it; any other failure counts as
    // unavailable.
    return Fail(error == ERROR_LOCK_VIOLATION ? MachineLockCause::kHeld
                                              : MachineLockCause::kUnavailable);
  }
  return MachineLock(reinterpret_cast<std::intptr_t>(file));
}

void MachineLock::Release() noexcept {
  // -1 marks a lock already released, so a second Release does nothing.
  if (handle_ == -1) return;
  CloseHandle(reinterpret_cast<HANDLE>(handle_));  // ends the lock
  handle_ = -1;
}

}  // namespace refloq::platform

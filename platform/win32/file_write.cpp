#include "platform/file_write.h"

#include <windows.h>

#include <atomic>
#include <string>

#include "platform/win32/wide_text.h"

namespace refloq::platform {
namespace {

// One WriteFile per call while it writes everything; the rest after a
// short write.
bool WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(
        bytes.size() > 0x40000000u ? 0x40000000u : bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) ||
        written == 0) {
      return false;
    }
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

Status<FileWriteCause> ReplaceFileContents(const std::string& path,
                                           std::string_view bytes) {
  const std::wstring target = win32::ToWide(path);
  // Beside the target, named by the process and a counter so that two
  // writers of one process never share a temporary file.
  static std::atomic<unsigned> counter{0};
  const std::wstring temp = target + L".tmp-" +
                            std::to_wstring(GetCurrentProcessId()) + L"-" +
                            std::to_wstring(++counter);
  const HANDLE file =
      CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(FileWriteCause::kOpen);
  const bool written = WriteAll(file, bytes) && FlushFileBuffers(file);
  const bool closed = CloseHandle(file) != 0;
  if (!written || !closed) {
    DeleteFileW(temp.c_str());
    return Fail(FileWriteCause::kWrite);
  }
  if (!MoveFileExW(temp.c_str(), target.c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(temp.c_str());
    return Fail(FileWriteCause::kReplace);
  }
  return {};
}

Status<FileWriteCause> AppendToFile(const std::string& path,
                                    std::string_view bytes) {
  // FILE_APPEND_DATA without FILE_WRITE_DATA: every write goes to the end
  // of the file as it is at that moment, whoever else appends.  Wine finds
  // that end and writes in two steps, so the write is also held under an
  // exclusive lock of one byte far beyond any data (a lock needs
  // FILE_READ_DATA): appenders wait for each other, readers never.
  const HANDLE file =
      CreateFileW(win32::ToWide(path).c_str(),
                  FILE_APPEND_DATA | FILE_READ_DATA | SYNCHRONIZE,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return Fail(FileWriteCause::kOpen);
  OVERLAPPED region{};
  region.OffsetHigh = 0x40000000;
  const bool locked =
      LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &region) != 0;
  const bool written = WriteAll(file, bytes);
  if (locked) UnlockFileEx(file, 0, 1, 0, &region);
  const bool closed = CloseHandle(file) != 0;
  if (!written || !closed) return Fail(FileWriteCause::kWrite);
  return {};
}

}  // namespace refloq::platform

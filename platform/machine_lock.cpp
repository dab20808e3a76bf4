#include "platform/machine_lock.h"

#include <mutex>

namespace refloq::platform {
namespace {

// Function statics: a test program replaces the folder while its statics
// are made.
std::mutex& FolderMutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& Folder() {  // empty: the machine-wide folder
  static std::string folder;
  return folder;
}

}  // namespace

std::string MachineLockFileName(std::string_view name) {
  std::string file;
  for (const char c : name) {
    const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                      (c >= '0' && c <= '9') || c == '.' || c == '-' ||
                      c == '_';
    file += safe ? c : '_';
  }
  return file + ".lock";
}

namespace internal {

std::string ExchangeMachineLockFolder(std::string folder) {
  std::lock_guard lock(FolderMutex());
  std::swap(Folder(), folder);
  return folder;
}

// The folder a ScopedMachineLockFolder set; empty when none.
std::string ReplacedMachineLockFolder() {
  std::lock_guard lock(FolderMutex());
  return Folder();
}

}  // namespace internal

MachineLock::MachineLock(MachineLock&& other) noexcept
    : handle_(other.handle_) {
  other.handle_ = -1;
}

MachineLock& MachineLock::operator=(MachineLock&& other) noexcept {
  if (this != &other) {
    Release();
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

MachineLock::~MachineLock() { Release(); }

}  // namespace refloq::platform

#include "platform/machine_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace refloq::platform {
namespace internal {
std::string ReplacedMachineLockFolder();
}  // namespace internal
namespace {

// /run/lock is the system's folder for such locks; /var/lock names it on
// older systems; /tmp serves where neither is writable.
constexpr const char* kFolders[] = {"/run/lock/refloq", "/var/lock/refloq",
                                    "/tmp/refloq-locks"};

// A folder every user may add lock files to: made with mode 1777 (past the
// umask) when missing.
bool UsableFolder(const char* folder) {
  if (mkdir(folder, 01777) == 0) {
    chmod(folder, 01777);
    return true;
  }
  if (errno != EEXIST) return false;
  struct stat status {};
  return lstat(folder, &status) == 0 && S_ISDIR(status.st_mode) &&
         access(folder, W_OK | X_OK) == 0;
}

// Opens the lock file: an existing one read-only (a file of another user
// in a sticky folder may not be opened to create it where protected files
// are enforced), a missing one made readable by all.  flock needs no more
// than reading.
int OpenLockFile(const std::string& path) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd >= 0 || errno != ENOENT) return fd;
    fd = open(path.c_str(),
              O_RDONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
      fchmod(fd, 0644);
      return fd;
    }
    if (errno != EEXIST) return -1;  // else made by another just now
  }
  return -1;
}

}  // namespace

std::string MachineLockFolder() {
  std::string replaced = internal::ReplacedMachineLockFolder();
  if (!replaced.empty()) return replaced;
  for (const char* folder : kFolders) {
    if (UsableFolder(folder)) return folder;
  }
  return {};
}

Result<MachineLock, MachineLockCause> MachineLock::TryTake(
    std::string_view name) {
  const std::string folder = MachineLockFolder();
  if (folder.empty()) return Fail(MachineLockCause::kUnavailable);
  const int fd = OpenLockFile(folder + "/" + MachineLockFileName(name));
  if (fd < 0) return Fail(MachineLockCause::kUnavailable);
  int taken = 0;
  do {
    taken = flock(fd, LOCK_EX | LOCK_NB);
  } while (taken != 0 && errno == EINTR);
  if (taken != 0) {
    const bool held = errno == EWOULDBLOCK;
    close(fd);
    return Fail(held ? MachineLockCause::kHeld
                     : MachineLockCause::kUnavailable);
  }
  return MachineLock(fd);
}

void MachineLock::Release() noexcept {
  if (handle_ < 0) return;
  close(static_cast<int>(handle_));  // ends the flock
  handle_ = -1;
}

}  // namespace refloq::platform

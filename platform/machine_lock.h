#pragma once
// A lock by name that every process on the machine sees, whichever user
// runs it: a file lock on a file per name in a machine-wide folder (flock
// on POSIX, LockFileEx on Windows).  The system releases it when the
// holder's process ends, however it ends, so a killed run never leaves a
// name taken.  Update jobs hold one per scanner, so that two runs (two
// terminals, the window and refloq-cli) never update one scanner at once.
//
// The folder: Linux /run/lock/refloq, else /var/lock/refloq, else
// /tmp/refloq-locks, created with mode 1777 so every user can add names;
// Windows %ProgramData%\Refloq\Locks.  A ScopedMachineLockFolder points
// the process at another (tests, so that test processes running beside
// each other never meet).
//
// Two holders of one name in one process exclude each other as two
// processes do.  Thread-safe.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/result.h"
#include "platform/scoped_override.h"

namespace refloq::platform {

enum class MachineLockCause : std::uint8_t {
  kHeld,         // another holder has the name
  kUnavailable,  // no lock folder or file could be opened
};

class MachineLock {
 public:
  // Takes the lock `name` (letters, digits, '.', '-', '_'; anything else
  // is replaced by '_') without waiting.
  static Result<MachineLock, MachineLockCause> TryTake(std::string_view name);

  MachineLock(MachineLock&& other) noexcept;
  MachineLock& operator=(MachineLock&& other) noexcept;
  MachineLock(const MachineLock&) = delete;
  MachineLock& operator=(const MachineLock&) = delete;
  // Releases the lock.
  ~MachineLock();

 private:
  explicit MachineLock(std::intptr_t handle) : handle_(handle) {}
  void Release() noexcept;

  std::intptr_t handle_ = -1;  // the open lock file; -1 when none
};

// The folder the locks live in now (UTF-8); empty when none is usable.
std::string MachineLockFolder();

// The file name of lock `name`: its safe characters and ".lock".
std::string MachineLockFileName(std::string_view name);

namespace internal {
std::string ExchangeMachineLockFolder(std::string folder);
}  // namespace internal

// Replaces the lock folder for its own life (ScopedOverride); an empty
// folder puts the machine-wide one back.  The folder must exist.
class ScopedMachineLockFolder
    : public ScopedOverride<std::string, &internal::ExchangeMachineLockFolder> {
 public:
  explicit ScopedMachineLockFolder(std::string folder)
      : ScopedOverride(std::move(folder)) {}
};

}  // namespace refloq::platform

#pragma once
// Where the still-image service's start type, as it was before the first
// USB job disabled the service, is kept until it is put back.  On Windows
// the programs keep it in a file of the user's state folder, so that a run
// that was killed leaves it for the next start of either program to put
// back; on Linux, whose service is the process's own stand-in, it is kept
// in the process.  A replaced service layer (the tests' scripted manager)
// comes with a memory of its own (ScopedServiceControl installs one).
//
// Thread-safe; the process uses one memory at a time.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/scoped_override.h"

namespace refloq::platform {

class ServiceStartMemory {
 public:
  virtual ~ServiceStartMemory() = default;
  // The kept start type; nothing when none is kept or the record cannot be
  // read as one.
  virtual std::optional<std::uint32_t> Recall() = 0;
  // Keeps `start_type` in place of any kept before; false when it could
  // not be kept.
  [[nodiscard]] virtual bool Keep(std::uint32_t start_type) = 0;
  // Forgets the kept start type (once it is put back).
  virtual void Forget() = 0;
};

// Kept in the process.
class HeldServiceStartMemory final : public ServiceStartMemory {
 public:
  std::optional<std::uint32_t> Recall() override;
  [[nodiscard]] bool Keep(std::uint32_t start_type) override;
  void Forget() override;

 private:
  std::mutex mutex_;
  std::optional<std::uint32_t> kept_;
};

// Kept in a file (UTF-8 path) as decimal text, written to a temporary file
// beside it and renamed into place, so a kill leaves the old record or the
// new one.  The folder is created when needed.  An empty path keeps
// nothing.
class FileServiceStartMemory final : public ServiceStartMemory {
 public:
  explicit FileServiceStartMemory(std::string path);
  std::optional<std::uint32_t> Recall() override;
  [[nodiscard]] bool Keep(std::uint32_t start_type) override;
  void Forget() override;

 private:
  std::mutex mutex_;
  std::string path_;
};

// The user's record: "stisvc-start-type" in UserStateFolder(); empty when
// there is no state folder.
std::string ServiceStartMemoryPath();

// The memory in effect: the one installed last, or the target's own.
ServiceStartMemory& CurrentServiceStartMemory();
// The target's own: on Windows the file of ServiceStartMemoryPath() (held
// in the process when there is no state folder); on Linux held in the
// process, as the stand-in service is.
ServiceStartMemory& SystemServiceStartMemory();

namespace internal {
ServiceStartMemory* ExchangeServiceStartMemory(ServiceStartMemory* memory);
}  // namespace internal

// Replaces the process's memory for its own life (ScopedOverride).
class ScopedServiceStartMemory
    : public ScopedOverride<ServiceStartMemory*,
                            &internal::ExchangeServiceStartMemory> {
 public:
  explicit ScopedServiceStartMemory(ServiceStartMemory& memory)
      : ScopedOverride(&memory) {}
};

}  // namespace refloq::platform

#pragma once
// Control of the still-image service ("stisvc") that would otherwise claim
// a USB scanner: a USB job stops and disables it before it opens the
// device, keeping the start type it found (platform/service_start_memory.h),
// and puts that start type back and starts the service again when it has
// ended well; the window puts it back when it closes, and each program at
// its start when a run that was killed left it disabled.
//
// One instance per job (and per close of the window), used on the thread
// that created it.  The handles are opened by the first operation that
// needs them and kept for the life of the instance; every wait goes
// through platform::Clock.
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/service_control.h"
#include "platform/service_start_memory.h"

namespace refloq::update {

// The longest wait for the service to stop, and to run after a start.
inline constexpr std::uint32_t kServiceStopLimitMs = 60000;
inline constexpr std::uint32_t kServiceStartLimitMs = 60000;
// The shortest pause between two looks at a service that is on its way: a
// wait hint of 0 would make the wait a spin.
inline constexpr std::uint32_t kServiceLeastPauseMs = 100;

class StillImageServiceControl {
 public:
  // Over the process's service control layer and start-type memory.
  StillImageServiceControl();
  // Over `layer`, with a start-type memory of the instance's own.
  explicit StillImageServiceControl(platform::ServiceControl& layer);
  StillImageServiceControl(platform::ServiceControl& layer,
                           platform::ServiceStartMemory& memory);
  // Closes the open handles; leaves the service as it is.
  virtual ~StillImageServiceControl();
  StillImageServiceControl(const StillImageServiceControl&) = delete;
  StillImageServiceControl& operator=(const StillImageServiceControl&) = delete;

  // Reads the service's status into the last status and into `status`;
  // false for a null `status`, handles that cannot be opened, or a failed
  // read (which closes and forgets both handles).
  [[nodiscard]] bool QueryStatus(platform::ServiceStatus* status);
  // True when the service reports running.  On a new instance this opens
  // the handles with narrow rights (no query-config right), so a later
  // start-type change on the same instance fails.
  bool IsWIARunning();
  // Makes the start type equal to `start_type`, changing nothing when it
  // already is.  Prints "QueryServiceConfig failed (<code>)" when the
  // configuration cannot be read.
  [[nodiscard]] bool SetStartType(std::uint32_t start_type);
  // Stops a running service (waiting at most kServiceStopLimitMs) and sets
  // it to disabled in every case.  A service that is stopped or in a
  // pending state is not sent the stop control.  The start type it had is
  // kept in the memory first, unless one is kept already (an earlier job's,
  // or that of a run that was killed).
  [[nodiscard]] bool StopWIA();
  // Puts back the kept start type (automatic start when none is kept) and
  // forgets it; then, unless that start type is disabled or the service
  // runs already, starts it and waits at most kServiceStartLimitMs for it
  // to run.  True only when the service is seen running (or was put back
  // to disabled).
  [[nodiscard]] bool StartWIA();

  // The last status read.
  const platform::ServiceStatus& LastStatus() const { return status_; }

 private:
  bool OpenHandles(std::uint32_t manager_access, std::string_view name,
                   std::uint32_t service_access);
  void CloseHandles();
  bool HandlesOpen() const;
  // Zeroes the last status and reads it again; false on a failed read.
  bool ReadStatus();
  // Opens the handles if needed and reads the status; a failed read
  // closes both handles.
  bool OpenAndReadStatus(std::uint32_t manager_access, std::string_view name,
                         std::uint32_t service_access);

  // Keeps the start type the service has now, unless one is kept.
  void KeepStartType();

  platform::ServiceControl& layer_;
  platform::HeldServiceStartMemory own_memory_;
  platform::ServiceStartMemory& memory_;
  platform::ServiceHandle manager_ = platform::ServiceHandle::kNull;
  platform::ServiceHandle service_ = platform::ServiceHandle::kNull;
  platform::ServiceStatus status_{};
};

// A job's controller over the process's layer, made on its first use.
StillImageServiceControl& JobWia(std::optional<StillImageServiceControl>& wia);

// At a program's start, and when the window closes: when the process's
// memory keeps a start type (a USB job disabled the service and the start
// type was not put back, because the job failed or its run was killed),
// StartWIA on a new controller over the process's layer.  Nothing is done
// when nothing is kept, or while a job of another run holds the USB
// scanner (scanner_lock.h).  Its result is shown nowhere.
void PutBackStillImageService();

}  // namespace refloq::update

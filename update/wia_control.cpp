#include "update/wia_control.h"

#include <algorithm>
#include <cstdio>

#include "link/device_address.h"
#include "platform/clock.h"
#include "platform/machine_lock.h"
#include "update/scanner_lock.h"

namespace refloq::update {
namespace {

using platform::Clock;
using platform::ServiceError;
using platform::ServiceHandle;

// Both spellings name the same service: the manager ignores case.
constexpr std::string_view kServiceName = "stisvc";
constexpr std::string_view kServiceNameUpper = "STISVC";

// The handles opened for status, start-type, stop and start work: all the
// standard required rights and every service right but user controls.
constexpr std::uint32_t kWideServiceAccess =
    platform::kStandardRightsRequired | platform::kServiceQueryConfig |
    platform::kServiceChangeConfig | platform::kServiceQueryStatus |
    platform::kServiceEnumerateDependents | platform::kServiceStart |
    platform::kServiceStop;
// The handles opened by IsWIARunning: no query-config right.
constexpr std::uint32_t kNarrowServiceAccess =
    platform::kServiceChangeConfig | platform::kServiceQueryStatus |
    platform::kServiceStart | platform::kServiceStop;

std::uint32_t ElapsedSince(std::uint32_t start) {
  return Clock::TickCount() - start;
}

// One round's pause: the service's own wait hint, at least
// kServiceLeastPauseMs, but never past the deadline, so a service that asks
// for a long wait cannot stretch it.
void PauseForHint(std::uint32_t hint, std::uint32_t start,
                  std::uint32_t limit) {
  const std::uint32_t elapsed = ElapsedSince(start);
  Clock::Sleep(std::min(std::max(hint, kServiceLeastPauseMs),
                        elapsed < limit ? limit - elapsed : 0));
}

}  // namespace

StillImageServiceControl::StillImageServiceControl()
    : StillImageServiceControl(platform::CurrentServiceControl(),
                               platform::CurrentServiceStartMemory()) {}

StillImageServiceControl::StillImageServiceControl(
    platform::ServiceControl& layer)
    : layer_(layer), memory_(own_memory_) {}

StillImageServiceControl::StillImageServiceControl(
    platform::ServiceControl& layer, platform::ServiceStartMemory& memory)
    : layer_(layer), memory_(memory) {}

StillImageServiceControl::~StillImageServiceControl() { CloseHandles(); }

bool StillImageServiceControl::HandlesOpen() const {
  return manager_ != ServiceHandle::kNull && service_ != ServiceHandle::kNull;
}

bool StillImageServiceControl::OpenHandles(std::uint32_t manager_access,
                                           std::string_view name,
                                           std::uint32_t service_access) {
  if (HandlesOpen()) return true;
  CloseHandles();
  manager_ = layer_.OpenManager(manager_access).handle;
  if (manager_ == ServiceHandle::kNull) return false;
  service_ = layer_.OpenNamedService(manager_, name, service_access).handle;
  if (service_ == ServiceHandle::kNull) {
    CloseHandles();
    return false;
  }
  return true;
}

void StillImageServiceControl::CloseHandles() {
  for (ServiceHandle* handle : {&service_, &manager_}) {
    if (*handle != ServiceHandle::kNull) layer_.Close(*handle);
    *handle = ServiceHandle::kNull;
  }
}

bool StillImageServiceControl::ReadStatus() {
  status_ = {};
  return layer_.QueryStatus(service_, status_) == ServiceError::kNone;
}

bool StillImageServiceControl::OpenAndReadStatus(std::uint32_t manager_access,
                                                 std::string_view name,
                                                 std::uint32_t service_access) {
  if (!OpenHandles(manager_access, name, service_access)) return false;
  if (ReadStatus()) return true;
  // Forget handles that no longer answer; the next call opens new ones.
  CloseHandles();
  return false;
}

bool StillImageServiceControl::QueryStatus(platform::ServiceStatus* status) {
  if (status == nullptr) return false;
  if (!OpenAndReadStatus(platform::kScManagerAllAccess, kServiceName,
                         kWideServiceAccess)) {
    return false;
  }
  *status = status_;
  return true;
}

bool StillImageServiceControl::IsWIARunning() {
  return OpenAndReadStatus(platform::kGenericExecute, kServiceNameUpper,
                           kNarrowServiceAccess) &&
         status_.dwCurrentState == platform::kServiceRunning;
}

bool StillImageServiceControl::SetStartType(std::uint32_t start_type) {
  if (!HandlesOpen()) {
    (void)QueryStatus(&status_);  // opens the handles, as a status read does
    if (!HandlesOpen()) return false;
  }
  const platform::ServiceStartTypeResult config =
      layer_.QueryStartType(service_);
  if (config.error != ServiceError::kNone) {
    std::printf("QueryServiceConfig failed (%d)\n",
                static_cast<int>(config.error));
    std::fflush(stdout);
    return false;
  }
  if (config.start_type == start_type) return true;
  return layer_.ChangeStartType(service_, start_type) == ServiceError::kNone;
}

bool StillImageServiceControl::StopWIA() {
  bool stopped = QueryStatus(&status_);
  const std::uint32_t start = Clock::TickCount();
  // Only a running service is asked to stop; one that is stopped or on its
  // way somewhere is left alone (the job asks again if it then runs).
  if (stopped && status_.dwCurrentState == platform::kServiceRunning) {
    for (;;) {
      // The control is sent on every round; a service already stopping
      // refuses it, which changes nothing.
      layer_.ControlStop(service_, status_);
      ReadStatus();
      if (status_.dwCurrentState == platform::kServiceStopped) break;
      if (ElapsedSince(start) >= kServiceStopLimitMs) {
        stopped = false;
        break;
      }
      PauseForHint(status_.dwWaitHint, start, kServiceStopLimitMs);
    }
  }
  // Disabled in every case, so that nothing starts it while the job runs.
  KeepStartType();
  const bool disabled = SetStartType(platform::kServiceDisabled);
  return stopped && disabled;
}

void StillImageServiceControl::KeepStartType() {
  if (!HandlesOpen() || memory_.Recall()) return;
  // A configuration that cannot be read is said by SetStartType, which
  // fails on it.
  const platform::ServiceStartTypeResult config =
      layer_.QueryStartType(service_);
  // A start type that cannot be kept leaves automatic start for the put
  // back, as before there was a memory.
  if (config.error == ServiceError::kNone) {
    (void)memory_.Keep(config.start_type);
  }
}

bool StillImageServiceControl::StartWIA() {
  const std::uint32_t start_type =
      memory_.Recall().value_or(platform::kServiceAutoStart);
  if (!SetStartType(start_type)) return false;
  memory_.Forget();
  // A service that was disabled before the jobs stays so, and stopped.
  if (start_type == platform::kServiceDisabled) return true;
  // A status that cannot be read is no proof of a running service.
  if (!QueryStatus(&status_)) return false;
  const std::uint32_t start = Clock::TickCount();
  bool start_sent = false;
  while (status_.dwCurrentState != platform::kServiceRunning) {
    if (status_.dwCurrentState == platform::kServiceStopped) {
      // Stopped again after its start: the service failed to start.
      if (start_sent) return false;
      const ServiceError error = layer_.Start(service_);
      // Already running: someone else started it in the meantime.
      if (error != ServiceError::kNone &&
          error != ServiceError::kServiceAlreadyRunning) {
        return false;
      }
      start_sent = true;
    } else {
      // Pending (starting, or still stopping before it can be started).
      if (ElapsedSince(start) >= kServiceStartLimitMs) return false;
      PauseForHint(status_.dwWaitHint, start, kServiceStartLimitMs);
    }
    if (!ReadStatus()) return false;
  }
  return true;
}

StillImageServiceControl& JobWia(std::optional<StillImageServiceControl>& wia) {
  if (!wia) wia.emplace();
  return *wia;
}

void PutBackStillImageService() {
  if (!platform::CurrentServiceStartMemory().Recall()) return;
  // A USB job of another run holds the scanner and needs the service
  // stopped: what is kept is that run's to put back.
  const Result<platform::MachineLock, platform::MachineLockCause> usb =
      platform::MachineLock::TryTake(
          ScannerLockName(link::DeviceAddress::Usb()));
  if (!usb && usb.cause() == platform::MachineLockCause::kHeld) return;
  (void)StillImageServiceControl().StartWIA();  // shown nowhere
}

}  // namespace refloq::update

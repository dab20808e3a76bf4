// The service control layer on advapi32.
#include "platform/service_control.h"

#include <windows.h>

#include <string>
#include <vector>

namespace refloq::platform {
namespace {

// ServiceHandle holds the SC_HANDLE's pointer value as an integer; ToSc and FromSc convert both
// ways through uintptr_t.
SC_HANDLE ToSc(ServiceHandle handle) {
  return reinterpret_cast<SC_HANDLE>(static_cast<std::uintptr_t>(handle));
}

ServiceHandle FromSc(SC_HANDLE handle) {
  return static_cast<ServiceHandle>(reinterpret_cast<std::uintptr_t>(handle));
}

// Reads the thread's last Win32 error, so it has to run straight after the failing call.
ServiceError LastError() { return static_cast<ServiceError>(GetLastError()); }

// A null handle from an open call becomes kNull with that call's error; any other handle comes
// back with kNone.
ServiceOpenResult Opened(SC_HANDLE handle) {
  if (handle == nullptr) return {ServiceHandle::kNull, LastError()};
  return {FromSc(handle), ServiceError::kNone};
}

// UTF-8 to UTF-16 in two passes: the first asks for the length in wide characters, the second
// fills a string of exactly that length. Empty text skips both calls.
std::wstring Wide(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

// Copies the seven fields ServiceStatus keeps, in its order.
ServiceStatus FromWin32(const SERVICE_STATUS& s) {
  return {s.dwServiceType,
          s.dwCurrentState,
          s.dwControlsAccepted,
          s.dwWin32ExitCode,
          s.dwServiceSpecificExitCode,
          s.dwCheckPoint,
          s.dwWaitHint};
}

// Each method forwards to one or two advapi32 calls and turns a failure into the thread's last
// error as a ServiceError.
class AdvapiServiceControl final : public ServiceControl {
 public:
  ServiceOpenResult OpenManager(std::uint32_t access) override {
    return Opened(OpenSCManagerW(nullptr, nullptr, access));
  }

  ServiceOpenResult OpenNamedService(ServiceHandle manager,
                                     std::string_view name,
                                     std::uint32_t access) override {
    return Opened(OpenServiceW(ToSc(manager), Wide(name).c_str(), access));
  }

  ServiceError QueryStatus(ServiceHandle service,
                           ServiceStatus& status) override {
    // SERVICE_STATUS_PROCESS also carries the process id and flags; only the fields shared with
    // SERVICE_STATUS are copied out.
    SERVICE_STATUS_PROCESS process{};
    DWORD needed = 0;
    if (!QueryServiceStatusEx(ToSc(service), SC_STATUS_PROCESS_INFO,
                              reinterpret_cast<BYTE*>(&process),
                              sizeof(process), &needed)) {
      return LastError();
    }
    status = {process.dwServiceType,
              process.dwCurrentState,
              process.dwControlsAccepted,
              process.dwWin32ExitCode,
              process.dwServiceSpecificExitCode,
              process.dwCheckPoint,
              process.dwWaitHint};
    return ServiceError::kNone;
  }

  ServiceStartTypeResult QueryStartType(ServiceHandle service) override {
    // First the size of the record with its strings, then the record.
    DWORD needed = 0;
    // The sizing call with no buffer should fail with ERROR_INSUFFICIENT_BUFFER and set needed;
    // any other outcome returns start type 0 with the last error.
    if (QueryServiceConfigW(ToSc(service), nullptr, 0, &needed) ||
        GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      return {0, LastError()};
    }
    // The buffer is counted in whole records so it is aligned for QUERY_SERVICE_CONFIGW, plus one
    // record for the remainder. With needed 300 and 56-byte records: 300/56+1 = 6 records, 336
    // bytes.
    std::vector<QUERY_SERVICE_CONFIGW> buffer(
        needed / sizeof(QUERY_SERVICE_CONFIGW) + 1);
    const DWORD size =
        static_cast<DWORD>(buffer.size() * sizeof(QUERY_SERVICE_CONFIGW));
    if (!QueryServiceConfigW(ToSc(service), buffer.data(), size, &needed)) {
      return {0, LastError()};
    }
    return {buffer[0].dwStartType, ServiceError::kNone};
  }

  ServiceError ChangeStartType(ServiceHandle service,
                               std::uint32_t start_type) override {
    // SERVICE_NO_CHANGE and the null pointers leave every other setting as it is; only the start
    // type changes.
    if (!ChangeServiceConfigW(ToSc(service), SERVICE_NO_CHANGE, start_type,
                              SERVICE_NO_CHANGE, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr, nullptr)) {
      return LastError();
    }
    return ServiceError::kNone;
  }

  ServiceError ControlStop(ServiceHandle service,
                           ServiceStatus& status) override {
    SERVICE_STATUS reported{};
    const BOOL ok =
        ControlService(ToSc(service), SERVICE_CONTROL_STOP, &reported);
    // The error is read before anything else runs; status is filled on failure too, from the
    // zero-initialised record.
    const ServiceError error = ok ? ServiceError::kNone : LastError();
    status = FromWin32(reported);
    return error;
  }

  ServiceError Start(ServiceHandle service) override {
    if (!StartServiceW(ToSc(service), 0, nullptr)) return LastError();
    return ServiceError::kNone;
  }

  // kNull is skipped, so the result of a failed open can be closed without a check.
  void Close(ServiceHandle handle) override {
    if (handle != ServiceHandle::kNull) CloseServiceHandle(ToSc(handle));
  }
};

}  // namespace

// One layer for the whole process, built on first call; a function-local static is initialised
// once even with threads racing.
ServiceControl& SystemServiceControl() {
  static AdvapiServiceControl layer;
  return layer;
}

// The choice between the two stores is made once, from the path read on the first call.
ServiceStartMemory& SystemServiceStartMemory() {
  // Without a state folder the start type is kept for the process's life.
  static const std::string path = ServiceStartMemoryPath();
  if (path.empty()) {
    static HeldServiceStartMemory held;
    return held;
  }
  static FileServiceStartMemory file(path);
  return file;
}

}  // namespace refloq::platform

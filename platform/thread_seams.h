#pragma once
// The seams an engine brings to the threads that work for it.  On a thread
// inside a ThreadSeamsScope each seam set there takes the place of the
// process's (CurrentStillImageDriver, CurrentServiceControl,
// CurrentServiceStartMemory, link::ScannerTcpPort); a seam left unset falls
// through to the process's.  This is how two engines, each with its own
// USB driver, service layer and scanner port, live in one process.
//
// Threads: a scope is made and ends on one thread, scopes nest, and what
// a scope points at must outlive it.  A thread does not inherit its
// starter's scope: whoever starts a thread that works for an engine runs
// its body through CarryThreadSeams.
#include <cstdint>
#include <functional>

namespace refloq::platform {

class StillImageDriver;
class ServiceControl;
class ServiceStartMemory;

struct ThreadSeams {
  StillImageDriver* still_image_driver = nullptr;      // null: the process's
  ServiceControl* service_control = nullptr;           // null: the process's
  ServiceStartMemory* service_start_memory = nullptr;  // null: the process's
  std::uint16_t scanner_tcp_port = 0;                  // 0: the process's
};

// The seams of the calling thread's innermost scope; null outside any.
const ThreadSeams* CurrentThreadSeams();

// One seam of the calling thread (`&ThreadSeams::service_control`, say):
// its value in the innermost scope, or unset (null, 0) outside any.
template <typename Seam>
Seam ThreadSeam(Seam ThreadSeams::*seam) {
  const ThreadSeams* seams = CurrentThreadSeams();
  return seams != nullptr ? seams->*seam : Seam{};
}

class ThreadSeamsScope {
 public:
  // Null `seams` leaves the thread on the process's seams inside it.
  explicit ThreadSeamsScope(const ThreadSeams* seams);
  ~ThreadSeamsScope();
  ThreadSeamsScope(const ThreadSeamsScope&) = delete;
  ThreadSeamsScope& operator=(const ThreadSeamsScope&) = delete;

 private:
  const ThreadSeams* previous_;
};

// `body` wrapped so that it runs inside a scope of the calling thread's
// seams (as they are now), on whichever thread it runs.
std::function<void()> CarryThreadSeams(std::function<void()> body);

}  // namespace refloq::platform

#pragma once
// The process's interrupt and termination requests: SIGINT, SIGTERM and
// SIGHUP (the session dropped) on POSIX; on Windows the console's Ctrl-C,
// Ctrl-Break, close, logoff and shutdown events.
//
// While a watcher lives, such a request no longer ends the process: it
// calls the watcher's function instead, once per request, on a thread that
// is not a signal handler (POSIX: the watcher's own thread, fed through a
// pipe by the handler; Windows: the thread the system starts for the
// console event).  The function must return quickly.  One watcher at a
// time per process; its end restores the handling it found.
//
// Windows ends the process once the handler of a close, logoff or
// shutdown event returns, and kills it when the handler takes longer than
// the system allows (seconds).  So after calling the function for such an
// event the handler waits until the watcher ends: the program ends its
// watcher once its run is over, and until then it has all the time the
// system gives.
#include <functional>
#include <memory>

namespace refloq::platform {

class InterruptWatch {
 public:
  explicit InterruptWatch(std::function<void()> on_request);
  ~InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // False when the handlers could not be installed (requests then end the
  // process as before).
  bool active() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace refloq::platform

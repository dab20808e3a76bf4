#pragma once
// Calls that must run on the window's thread (message boxes, the password
// dialog) made from another thread: the request is posted to the window
// and the caller waits for its answer, so the window's thread never waits
// for the caller and no cross-thread SendMessage can deadlock at close.
//
// Threads: Attach and Detach on the window's thread, RunPending there too
// (on the posted message); Call from any thread.  After Detach every
// pending and later call gets its fallback without running.
#include <windows.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace refloq::win32 {

class WindowThreadCalls {
 public:
  // The message posted to the window when a call waits.
  static constexpr UINT kMessage = WM_APP + 1;

  void Attach(HWND window);
  void Detach();
  // Runs the calls waiting for the window's thread.
  void RunPending();

  // Runs `body` on the window's thread (at once when called there) and
  // returns its result, or `fallback` when the window has gone.
  template <typename Result>
  Result Call(const std::function<Result()>& body, Result fallback) {
    Result result = fallback;
    Run([&] { result = body(); });
    return result;
  }

 private:
  struct Pending;
  void Run(const std::function<void()>& body);

  std::mutex mutex_;
  HWND window_ = nullptr;
  DWORD thread_ = 0;
  std::deque<std::shared_ptr<Pending>> pending_;
};

}  // namespace refloq::win32

/*
 * Lets other threads run a body on the window's thread and block until it has run or been dropped.
 * Run queues the call and posts kMessage, RunPending drains the queue on that thread, and Detach
 * drops whatever is left, which releases the waiters.
 */
#include "app/win32/window_thread_calls.h"

#include <condition_variable>

namespace refloq::win32 {

struct WindowThreadCalls::Pending {
  std::function<void()> body;
  std::mutex mutex;
  std::condition_variable done_cv;
  bool done = false;

  // done is set under the call's own mutex, so the waiter cannot miss the notification.
  void Finish(bool run) {
    if (run) body();
    {
      std::lock_guard lock(mutex);
      done = true;
    }
    done_cv.notify_all();
  }
};

void WindowThreadCalls::Attach(HWND window) {
  std::lock_guard lock(mutex_);
  window_ = window;
  thread_ = GetCurrentThreadId();
}

void WindowThreadCalls::Detach() {
  std::deque<std::shared_ptr<Pending>> left;
  {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
    left.swap(pending_);
  }
  for (const auto& call : left) call->Finish(false);
}

void WindowThreadCalls::RunPending() {
  for (;;) {
    std::shared_ptr<Pending> call;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty()) return;
      call = pending_.front();
      pending_.pop_front();
    }
    call->Finish(true);
  }
}

void WindowThreadCalls::Run(const std::function<void()>& body) {
  auto call = std::make_shared<Pending>();
  call->body = body;
  {
    std::lock_guard lock(mutex_);
    // When no window is attached, or it has been detached, the body never runs and Call returns
    // its fallback.
    if (window_ == nullptr) return;
    if (GetCurrentThreadId() == thread_) {
      // Already on the window's thread (the window's start).
      call.reset();
    } else {
      pending_.push_back(call);
      if (!PostMessageW(window_, kMessage, 0, 0)) {
        // The post failed, so nothing would drain this call: it is withdrawn and Call gets its
        // fallback.
        pending_.pop_back();
        return;
      }
    }
  }
  if (!call) {
    body();
    return;
  }
  std::unique_lock lock(call->mutex);
  call->done_cv.wait(lock, [&] { return call->done; });
}

}  // namespace refloq::win32

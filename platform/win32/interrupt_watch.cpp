#include "platform/interrupt_watch.h"

#include <windows.h>

#include <condition_variable>
#include <mutex>

namespace refloq::platform {
namespace {

std::mutex g_mutex;
std::condition_variable g_watch_ended;
InterruptWatch::State* g_state = nullptr;

bool IsRequest(DWORD event) {
  return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
}

// The console goes away (its window closed) or the session ends: the
// process is ended as soon as the handler returns.
bool SessionEnds(DWORD event) {
  return event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT ||
         event == CTRL_SHUTDOWN_EVENT;
}

}  // namespace

struct InterruptWatch::State {
  std::function<void()> on_request;
  bool active = false;
};

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (!IsRequest(event) && !SessionEnds(event)) return FALSE;
  // The system runs this on a thread of its own for each event.
  std::unique_lock lock(g_mutex);
  if (g_state == nullptr) return FALSE;
  g_state->on_request();
  if (SessionEnds(event)) {
    // Hold the process until the run is over (the watcher ends) or the
    // system's time is up.
    g_watch_ended.wait(lock, [] { return g_state == nullptr; });
  }
  return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch(std::function<void()> on_request)
    : state_(std::make_unique<State>()) {
  state_->on_request = std::move(on_request);
  std::lock_guard lock(g_mutex);
  if (g_state != nullptr) return;  // another watcher lives
  if (!SetConsoleCtrlHandler(OnConsoleEvent, TRUE)) return;
  g_state = state_.get();
  state_->active = true;
}

InterruptWatch::~InterruptWatch() {
  if (!state_->active) return;
  {
    std::lock_guard lock(g_mutex);
    g_state = nullptr;
  }
  g_watch_ended.notify_all();
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
}

bool InterruptWatch::active() const { return state_->active; }

}  // namespace refloq::platform

#include "platform/interrupt_watch.h"

#include <windows.h>

#include <mutex>

namespace refloq::platform {
namespace {

std::mutex g_mutex;
InterruptWatch::State* g_state = nullptr;

}  // namespace

struct InterruptWatch::State {
  std::function<void()> on_request;
  bool active = false;
};

namespace {

BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT &&
      event != CTRL_CLOSE_EVENT) {
    return FALSE;
  }
  // The system runs this on a thread of its own for each event.
  std::lock_guard lock(g_mutex);
  if (g_state == nullptr) return FALSE;
  g_state->on_request();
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
  SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
  std::lock_guard lock(g_mutex);
  g_state = nullptr;
}

bool InterruptWatch::active() const { return state_->active; }

}  // namespace refloq::platform

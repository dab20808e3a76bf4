/*
 * Routes interrupt requests. Raise passes the first request to the stop a StopScope installed, or
 * ends the process through end_now. One mutex guards the stop, the request count and the stopping
 * flag that StopScope's destructor waits on.
 */
#include "cli/interrupts.h"

#include <cstdlib>
#include <utility>

#include "platform/terminal.h"

namespace refloq::cli {

void EndProcessAtOnce(int code) {
  platform::RestoreTerminal();
  std::_Exit(code);
}

Interrupts::Interrupts(std::function<void()> end_now)
    : end_now_(std::move(end_now)) {}

void Interrupts::Raise() {
  std::unique_lock lock(mutex_);
  ++requests_;
  // requests_ is never reset, so once a stop has run, every later request ends the process.
  if (requests_ > 1 || !stop_) {
    // Both functions are copied under the lock and called after unlocking, so another thread's
    // Raise is not held up while they run.
    const std::function<void()> end_now = end_now_;
    lock.unlock();
    if (end_now) end_now();
    return;
  }
  const std::function<void()> stop = stop_;
  stopping_ = true;
  lock.unlock();
  stop();
  lock.lock();
  stopping_ = false;
  stop_done_.notify_all();
}

Interrupts::StopScope::StopScope(Interrupts* interrupts,
                                 std::function<void()> stop)
    : interrupts_(interrupts) {
  if (interrupts_ == nullptr) return;
  std::lock_guard lock(interrupts_->mutex_);
  interrupts_->stop_ = std::move(stop);
}

Interrupts::StopScope::~StopScope() {
  if (interrupts_ == nullptr) return;
  std::unique_lock lock(interrupts_->mutex_);
  interrupts_->stop_ = nullptr;
  interrupts_->stop_done_.wait(lock,
                               [this] { return !interrupts_->stopping_; });
}

}  // namespace refloq::cli

#pragma once
// Ctrl-C and termination requests as the commands see them.  main()
// feeds the process's requests in (platform/interrupt_watch.h); tests call
// Raise themselves.
//
// The first request goes to the stop of the command that runs (update and
// recover install one); the second, or the first when no command has a
// stop, ends the process at once.  Any thread may call Raise.
#include <condition_variable>
#include <functional>
#include <mutex>

namespace refloq::cli {

// The end of a request that ends the process at once (main's `end_now`):
// the terminal's echo is put back first (a password prompt may have turned
// it off), then the process ends with `code` without unwinding.
[[noreturn]] void EndProcessAtOnce(int code);

class Interrupts {
 public:
  // end_now: ends the process at once (main: std::_Exit).
  explicit Interrupts(std::function<void()> end_now);

  void Raise();

  // The stop of the running command, for as long as the object lives; its
  // end waits for a stop that is being called.
  class StopScope {
   public:
    StopScope(Interrupts* interrupts, std::function<void()> stop);
    ~StopScope();
    StopScope(const StopScope&) = delete;
    StopScope& operator=(const StopScope&) = delete;

   private:
    Interrupts* interrupts_;
  };

 private:
  std::mutex mutex_;
  std::function<void()> end_now_;
  std::function<void()> stop_;
  int requests_ = 0;
  bool stopping_ = false;
  std::condition_variable stop_done_;
};

}  // namespace refloq::cli

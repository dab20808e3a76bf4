/*
 * Routes the program's console texts either to an installed capture or to standard output. The
 * capture is a function-local static behind a mutex, swapped by ExchangeConsoleCapture.
 */
#include "platform/console.h"

#include <mutex>
#include <utility>

#include "platform/console_internal.h"

namespace refloq::platform {
namespace {

std::mutex& CaptureMutex() {
  static std::mutex mutex;
  return mutex;
}

ConsoleCapture& Capture() {
  static ConsoleCapture capture;
  return capture;
}

}  // namespace

ConsoleCapture internal::ExchangeConsoleCapture(ConsoleCapture capture) {
  const std::lock_guard<std::mutex> lock(CaptureMutex());
  return std::exchange(Capture(), std::move(capture));
}

void WriteConsoleText(std::string_view text) {
  ConsoleCapture capture;
  {
    const std::lock_guard<std::mutex> lock(CaptureMutex());
    // Copied under the lock and called outside it, so a capture may write text or swap captures
    // itself without deadlocking.
    capture = Capture();
  }
  if (capture) {
    capture(text);
    return;
  }
  // Without a capture, the platform writer prints the text.
  internal::WriteStandardOutput(text);
}

}  // namespace refloq::platform

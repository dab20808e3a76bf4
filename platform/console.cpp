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

ScopedConsoleCapture::ScopedConsoleCapture(ConsoleCapture capture) {
  const std::lock_guard<std::mutex> lock(CaptureMutex());
  previous_ = std::exchange(Capture(), std::move(capture));
}

ScopedConsoleCapture::~ScopedConsoleCapture() {
  const std::lock_guard<std::mutex> lock(CaptureMutex());
  Capture() = std::move(previous_);
}

void WriteConsoleText(std::string_view text) {
  ConsoleCapture capture;
  {
    const std::lock_guard<std::mutex> lock(CaptureMutex());
    capture = Capture();
  }
  if (capture) {
    capture(text);
    return;
  }
  internal::WriteStandardOutput(text);
}

}  // namespace refloq::platform

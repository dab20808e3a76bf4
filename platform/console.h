#pragma once
// Standard output for the program's own console texts (the link's USB
// messages).  Text is UTF-8; on Windows it is written with WriteConsoleW
// when standard output is a console, so Traditional Chinese shows whatever
// the console's code page, and as UTF-8 bytes otherwise (a pipe or file).
#include <functional>
#include <string_view>

namespace refloq::platform {

void WriteConsoleText(std::string_view text);

// While a capture is installed, texts go to it instead of standard output
// (the programs' own routing, tests).  The capture may be called from
// several threads at once.
using ConsoleCapture = std::function<void(std::string_view text)>;

// Installs `capture` for its own life and restores the capture before it
// when it ends.
// Install it before the threads that use the capture start and let it end after
// they have ended; overrides nest and end in the reverse order of their
// installation.  Reading the capture is thread-safe.
class ScopedConsoleCapture {
 public:
  explicit ScopedConsoleCapture(ConsoleCapture capture);
  ~ScopedConsoleCapture();
  ScopedConsoleCapture(const ScopedConsoleCapture&) = delete;
  ScopedConsoleCapture& operator=(const ScopedConsoleCapture&) = delete;

 private:
  ConsoleCapture previous_;
};

}  // namespace refloq::platform

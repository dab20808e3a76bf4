#pragma once
// Standard output for the program's own console texts (the link's USB
// messages).  Text is UTF-8; on Windows it is written with WriteConsoleW
// when standard output is a console, so Traditional Chinese shows whatever
// the console's code page, and as UTF-8 bytes otherwise (a pipe or file).
#include <functional>
#include <string_view>

#include "platform/scoped_override.h"

namespace refloq::platform {

void WriteConsoleText(std::string_view text);

// A closed standard output or error (`refloq-cli ... | head`, a dropped
// session) must not end the process: on POSIX SIGPIPE is ignored from now
// on, so a write to a closed pipe fails (and the stream drops the rest)
// while the run goes on.  Windows raises no signal for it.
void KeepRunningWhenOutputCloses();

// While a capture is installed, texts go to it instead of standard output
// (the programs' own routing, tests).  The capture may be called from
// several threads at once.
using ConsoleCapture = std::function<void(std::string_view text)>;

namespace internal {
ConsoleCapture ExchangeConsoleCapture(ConsoleCapture capture);
}  // namespace internal

// Installs a capture for its own life and restores the capture before it
// when it ends (ScopedOverride).
using ScopedConsoleCapture =
    ScopedOverride<ConsoleCapture, &internal::ExchangeConsoleCapture>;

}  // namespace refloq::platform

#pragma once
// The standard streams as a console program sees them: whether each is a
// terminal, reading a line from the terminal without echo, and escape
// sequences for a live display.
#include <string>

namespace refloq::platform {

enum class StandardStream { kInput, kOutput, kError };

// True when the stream is an interactive terminal (a console on Windows).
bool IsTerminal(StandardStream stream);

// Keeps the terminal from echoing what is typed on standard input while
// the object lives; does nothing when standard input is not a terminal.
// One at a time per process.  A process that ends without unwinding (a
// second Ctrl-C, a dropped session at the prompt) calls RestoreTerminal
// first.
class EchoOff {
 public:
  EchoOff();
  ~EchoOff();
  EchoOff(const EchoOff&) = delete;
  EchoOff& operator=(const EchoOff&) = delete;

 private:
  bool changed_ = false;
};

// Puts back the terminal mode an EchoOff changed, if one is in force; safe
// from any thread and from a signal handler, and harmless when nothing was
// changed or it was already put back.
void RestoreTerminal();

// Reads one byte of the process's standard input straight from the file
// (no buffer of the C or C++ library keeps a copy); false at its end or on
// an error.
[[nodiscard]] bool ReadStandardInputByte(char& byte);

// Lets standard output interpret ANSI escape sequences (cursor movement,
// erase line).  On Windows this switches the console into virtual terminal
// mode; elsewhere terminals already do.  False when it cannot.
bool EnableTerminalEscapes();

}  // namespace refloq::platform

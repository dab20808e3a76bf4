/*
 * Answers whether a standard stream is a terminal, hides typed input while an EchoOff lives, and
 * reads standard input byte by byte. EchoOff and RestoreTerminal share the saved mode and a flag,
 * so whichever runs first, the destructor or a restore from a signal handler, puts the mode back.
 */
#include "platform/terminal.h"

#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace refloq::platform {
namespace {

int Descriptor(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return STDIN_FILENO;
    case StandardStream::kOutput:
      return STDOUT_FILENO;
    case StandardStream::kError:
      return STDERR_FILENO;
  }
  return -1;
}

// The mode an EchoOff found, for RestoreTerminal; set before the flag.
termios g_saved_mode{};
std::atomic<bool> g_echo_off{false};

}  // namespace

bool IsTerminal(StandardStream stream) {
  return isatty(Descriptor(stream)) == 1;
}

EchoOff::EchoOff() {
  termios mode{};
  if (tcgetattr(STDIN_FILENO, &mode) != 0) return;
  g_saved_mode = mode;
  // Raised before echo goes off, so a restore that interrupts right after the change still finds
  // it; lowered again if the change failed.
  g_echo_off.store(true);
  mode.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  changed_ = tcsetattr(STDIN_FILENO, TCSAFLUSH, &mode) == 0;
  if (!changed_) g_echo_off.store(false);
}

EchoOff::~EchoOff() {
  if (changed_) RestoreTerminal();
}

void RestoreTerminal() {
  // tcsetattr is async-signal-safe; the exchange puts the mode back once.
  if (!g_echo_off.exchange(false)) return;
  tcsetattr(STDIN_FILENO, TCSANOW, &g_saved_mode);
}

bool ReadStandardInputByte(char& byte) {
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

bool EnableTerminalEscapes() { return IsTerminal(StandardStream::kOutput); }

}  // namespace refloq::platform

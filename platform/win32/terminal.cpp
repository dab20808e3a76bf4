#include "platform/terminal.h"

#include <windows.h>

#include <atomic>

namespace refloq::platform {
namespace {

HANDLE Handle(StandardStream stream) {
  switch (stream) {
    case StandardStream::kInput:
      return GetStdHandle(STD_INPUT_HANDLE);
    case StandardStream::kOutput:
      return GetStdHandle(STD_OUTPUT_HANDLE);
    case StandardStream::kError:
      return GetStdHandle(STD_ERROR_HANDLE);
  }
  return INVALID_HANDLE_VALUE;
}

// The mode an EchoOff found, for RestoreTerminal; set before the flag.
std::atomic<DWORD> g_saved_mode{0};
std::atomic<bool> g_echo_off{false};

}  // namespace

// A console handle is the Windows form of a terminal; GetConsoleMode fails
// on pipes, files and the null device.
bool IsTerminal(StandardStream stream) {
  HANDLE handle = Handle(stream);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetConsoleMode(handle, &mode) != 0;
}

EchoOff::EchoOff() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  DWORD mode = 0;
  if (input == nullptr || input == INVALID_HANDLE_VALUE ||
      GetConsoleMode(input, &mode) == 0) {
    return;
  }
  g_saved_mode.store(mode);
  g_echo_off.store(true);
  changed_ =
      SetConsoleMode(input, mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) != 0;
  if (!changed_) g_echo_off.store(false);
}

EchoOff::~EchoOff() {
  if (changed_) RestoreTerminal();
}

void RestoreTerminal() {
  if (!g_echo_off.exchange(false)) return;
  SetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), g_saved_mode.load());
}

bool ReadStandardInputByte(char& byte) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return false;
  DWORD got = 0;
  return ReadFile(input, &byte, 1, &got, nullptr) && got == 1;
}

bool EnableTerminalEscapes() {
  HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (output == nullptr || output == INVALID_HANDLE_VALUE ||
      GetConsoleMode(output, &mode) == 0) {
    return false;
  }
  return SetConsoleMode(output, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

}  // namespace refloq::platform

#include "cli/password_input.h"

#include <openssl/crypto.h>

#include <istream>

#include "platform/terminal.h"

namespace refloq::cli {

void WipeSecret(std::string& text) {
  if (text.capacity() > 0) OPENSSL_cleanse(text.data(), text.capacity());
  text.clear();
}

namespace {

// Appends one byte; when the buffer is full it moves to a buffer twice the
// size and wipes the old one (std::string would free it unwiped).
void AppendSecret(std::string& buffer, char c) {
  if (buffer.size() == buffer.capacity()) {
    std::string larger;
    larger.reserve(buffer.capacity() * 2 + 64);
    larger.assign(buffer);
    WipeSecret(buffer);
    buffer.swap(larger);
  }
  buffer.push_back(c);
}

// The next byte of the password's line: from the process's standard input
// unbuffered, or from the stream (tests).
bool NextByte(CliIo& io, char& byte) {
  if (io.password_from_standard_input) {
    return platform::ReadStandardInputByte(byte);
  }
  const int c = io.in.get();
  if (c == std::char_traits<char>::eof()) return false;
  byte = static_cast<char>(c);
  return true;
}

PasswordRead ReadLine(CliIo& io, std::string& password) {
  WipeSecret(password);
  password.reserve(128);
  bool any = false;
  char byte = 0;
  while (NextByte(io, byte)) {
    any = true;
    if (byte == '\n') break;
    AppendSecret(password, byte);
  }
  OPENSSL_cleanse(&byte, sizeof byte);
  if (!password.empty() && password.back() == '\r') {
    password.back() = '\0';
    password.pop_back();
  }
  return any ? PasswordRead::kRead : PasswordRead::kNoInput;
}

}  // namespace

PasswordRead ReadPassword(CliIo& io, std::string& password) {
  if (!io.input_is_terminal) return ReadLine(io, password);
  io.err << "Password: " << std::flush;
  PasswordRead result;
  {
    // A Ctrl-C or a dropped session here ends the process without
    // unwinding: its end (main) puts the echo back (RestoreTerminal).
    platform::EchoOff echo_off;
    result = ReadLine(io, password);
  }
  io.err << '\n' << std::flush;
  return result;
}

}  // namespace refloq::cli

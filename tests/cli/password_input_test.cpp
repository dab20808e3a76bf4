// The password comes from the first line of standard input, and a missing
// input fails at once instead of waiting.
#include "cli/password_input.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#ifndef _WIN32
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include "cli/exit_code.h"
#include "cli/interrupts.h"
#include "platform/interrupt_watch.h"

namespace refloq::cli {
namespace {

struct PasswordCase {
  const char* name;
  std::string input;
  PasswordRead read;
  std::string password;
};

TEST(PasswordInput, FirstLineWithoutItsLineEnd) {
  const std::string long_password(5000, 'p');
  const std::vector<PasswordCase> cases = {
      {"line", "secret\n", PasswordRead::kRead, "secret"},
      {"crlf", "secret\r\n", PasswordRead::kRead, "secret"},
      {"no line feed", "secret", PasswordRead::kRead, "secret"},
      {"later lines ignored", "first\nsecond\n", PasswordRead::kRead, "first"},
      {"empty line is an empty password", "\n", PasswordRead::kRead, ""},
      {"blanks kept", " pass word \n", PasswordRead::kRead, " pass word "},
      {"long", long_password + "\n", PasswordRead::kRead, long_password},
      {"nothing", "", PasswordRead::kNoInput, ""},
  };
  for (const auto& c : cases) {
    std::istringstream in(c.input);
    std::ostringstream out, err;
    CliIo io{in, out, err};
    std::string password = "stale";
    EXPECT_EQ(ReadPassword(io, password), c.read) << c.name;
    EXPECT_EQ(password, c.password) << c.name;
    EXPECT_TRUE(err.str().empty()) << c.name << ": no prompt off a terminal";
  }
}

TEST(PasswordInput, WipeSecretClearsTheBytes) {
  std::string secret(64, 's');
  const char* bytes = secret.data();
  WipeSecret(secret);
  EXPECT_TRUE(secret.empty());
  // The buffer is still the string's own, so reading it is defined.
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(bytes[i], '\0') << i;
}

#ifndef _WIN32
// Standard input is read without a buffer: the password's line is taken
// from the file and nothing after it (no stream buffer holds a copy, and
// whatever follows stays for its reader).
TEST(PasswordInput, StandardInputIsReadUpToTheLineEndOnly) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const std::string input = "secret\nrest of the input";
  ASSERT_EQ(write(ends[1], input.data(), input.size()),
            static_cast<ssize_t>(input.size()));
  close(ends[1]);
  const int saved_in = dup(STDIN_FILENO);
  dup2(ends[0], STDIN_FILENO);
  close(ends[0]);

  std::istringstream unused("not this");
  std::ostringstream out, err;
  CliIo io{unused, out, err, false, false, true};
  std::string password;
  const PasswordRead result = ReadPassword(io, password);
  char rest[64] = {};
  const ssize_t got = read(STDIN_FILENO, rest, sizeof rest);

  dup2(saved_in, STDIN_FILENO);
  close(saved_in);
  EXPECT_EQ(result, PasswordRead::kRead);
  EXPECT_EQ(password, "secret");
  EXPECT_EQ(std::string(rest, got > 0 ? static_cast<std::size_t>(got) : 0),
            "rest of the input");
}

bool EchoIsOn(int terminal) {
  termios mode{};
  return tcgetattr(terminal, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

// Ctrl-C at the password prompt ends the program at once; the terminal's
// echo comes back with it.  The prompt runs in a child on a pseudo
// terminal, as refloq-cli runs on a user's terminal.
TEST(PasswordInput, CtrlCAtThePromptLeavesTheEchoOn) {
#ifdef __SANITIZE_THREAD__
  // ThreadSanitizer ends a child forked from a process with threads once
  // the child starts one (the interrupt watch does); the other presets
  // run the test.
  GTEST_SKIP() << "a forked child may not start threads under TSan";
#endif
  int terminal = -1;
  const pid_t child = forkpty(&terminal, nullptr, nullptr, nullptr);
  ASSERT_GE(child, 0);
  if (child == 0) {
    Interrupts interrupts([] { EndProcessAtOnce(kExitFailed); });
    platform::InterruptWatch watch([&interrupts] { interrupts.Raise(); });
    std::ostringstream out;
    CliIo io{std::cin, out, std::cerr, true, false, true};
    std::string password;
    (void)ReadPassword(io, password);
    _exit(0);  // the line came: not what the test sends
  }
  // The pseudo terminal starts with its echo on; the child may have turned
  // it off already.  The prompt, then the echo turned off: now Ctrl-C.
  std::string seen;
  while (seen.find("Password: ") == std::string::npos) {
    char bytes[64];
    const ssize_t got = read(terminal, bytes, sizeof bytes);
    ASSERT_GT(got, 0) << seen;
    seen.append(bytes, static_cast<std::size_t>(got));
  }
  int status = 0;
  while (EchoIsOn(terminal)) {
    ASSERT_EQ(waitpid(child, &status, WNOHANG), 0) << "ended at the prompt";
    usleep(1000);
  }
  const char ctrl_c = '\x03';
  ASSERT_EQ(write(terminal, &ctrl_c, 1), 1);
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), kExitFailed);
  EXPECT_TRUE(EchoIsOn(terminal));
  close(terminal);
}
#endif

}  // namespace
}  // namespace refloq::cli

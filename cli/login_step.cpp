/*
 * Reads the login password through ReadPassword, reports an error when standard input holds none,
 * and moves the password into an engine::Password.
 */
#include "cli/login_step.h"

#include "cli/password_input.h"

namespace refloq::cli {

bool ReadPasswordLine(Context& context, std::string& bytes) {
  if (ReadPassword(context.io, bytes) == PasswordRead::kNoInput) {
    // On failure the caller gets an empty, wiped text.
    WipeSecret(bytes);
    context.report.Error("password", kNoPasswordMessage);
    return false;
  }
  return true;
}

bool ReadLoginPassword(Context& context, engine::Password& password) {
  std::string line;
  if (!ReadPasswordLine(context, line)) return false;
  password = engine::Password::Take(line);  // wipes `line`
  return true;
}

}  // namespace refloq::cli

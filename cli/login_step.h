#pragma once
// The login password of the commands: one for every address, read once
// from standard input.
#include <string>

#include "cli/command.h"
#include "engine/login.h"

namespace refloq::cli {

// Reads the password from the first line of standard input into
// `password` (the line read is wiped).  False, with the error reported,
// when there is no input to read: the caller exits with kExitUsage.
bool ReadLoginPassword(Context& context, engine::Password& password);
// The same into `bytes`, the caller wiping them (WipeSecret).
bool ReadPasswordLine(Context& context, std::string& bytes);

}  // namespace refloq::cli

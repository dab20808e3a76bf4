#pragma once
// The folder where a user's programs keep state between runs (Refloq's
// history): $XDG_STATE_HOME/refloq, or ~/.local/state/refloq, on Linux;
// %LOCALAPPDATA%\Refloq on Windows.  UTF-8; empty when the environment
// names no such place.  The folder is not created here.
#include <string>

namespace refloq::platform {

std::string UserStateFolder();

}  // namespace refloq::platform

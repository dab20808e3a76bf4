#include "platform/state_folder.h"

#include <cstdlib>

namespace refloq::platform {

std::string UserStateFolder() {
  // Only an absolute XDG_STATE_HOME counts; a relative one is ignored.
  if (const char* state = std::getenv("XDG_STATE_HOME");
      state != nullptr && state[0] == '/') {
    return std::string(state) + "/refloq";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0]) {
    return std::string(home) + "/.local/state/refloq";
  }
  return {};
}

}  // namespace refloq::platform

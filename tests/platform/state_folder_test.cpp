// Where the user's state is kept, from the environment as the XDG rules
// say: an absolute XDG_STATE_HOME, else ~/.local/state.
#include "platform/state_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace refloq::platform {
namespace {

// Sets or removes a variable for the test, restoring it afterwards.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~ScopedVariable() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(UserStateFolder, FollowsXdgStateHomeElseHome) {
  const struct {
    const char* state;
    const char* home;
    std::string folder;
  } cases[] = {
      {"/srv/state", "/home/ann", "/srv/state/refloq"},
      {"relative/state", "/home/ann", "/home/ann/.local/state/refloq"},
      {"", "/home/ann", "/home/ann/.local/state/refloq"},
      {nullptr, "/home/ann", "/home/ann/.local/state/refloq"},
      {nullptr, nullptr, ""},
  };
  for (const auto& c : cases) {
    ScopedVariable state("XDG_STATE_HOME", c.state);
    ScopedVariable home("HOME", c.home);
    EXPECT_EQ(UserStateFolder(), c.folder) << (c.state ? c.state : "(unset)");
  }
}

}  // namespace
}  // namespace refloq::platform

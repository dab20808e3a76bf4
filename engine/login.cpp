/*
 * Holds one protocol LoginContext behind the Logins pimpl, so every LogIn of one Logins shares it;
 * Accepted counts only kOk as accepted.
 */
#include "engine/login.h"

#include "protocol/login_to_device.h"

namespace refloq::engine {

struct Logins::State {
  protocol::LoginContext context;
};

Logins::Logins() : state_(std::make_unique<State>()) {}

Logins::~Logins() = default;

LoginResult Logins::LogIn(const link::DeviceAddress& address,
                          const Password& password) {
  return protocol::LoginToDevice(state_->context, address, password);
}

bool Accepted(LoginResult result) {
  return result == protocol::LoginOutcome::kOk;
}

}  // namespace refloq::engine

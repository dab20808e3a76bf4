#pragma once
// Logging in to network scanners with one password: one login per
// scanner, each answered by a typed result and how it is named and shown.
// The one login path of every front end ("↓" in the window, refloq-cli's
// login, inventory and update).
#include <memory>

#include "engine/login_description.h"
#include "link/device_address.h"
#include "protocol/login_result.h"
#include "protocol/login_secret.h"

namespace refloq::engine {

// The password as the bytes a scanner receives; wiped when it goes.
using Password = protocol::LoginPassword;
using LoginResult = protocol::LoginOutcome;

// The logins of one action (one "↓" click, one command): they share the
// attempt id of the scanners' lock-out rule.  Not for several threads.
class Logins {
 public:
  Logins();
  ~Logins();
  Logins(const Logins&) = delete;
  Logins& operator=(const Logins&) = delete;

  // Logs in to the network scanner at `address`; the console texts of
  // the login are printed as it goes.
  [[nodiscard]] LoginResult LogIn(const link::DeviceAddress& address,
                                  const Password& password);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Whether the scanner accepted the login.
bool Accepted(LoginResult result);

}  // namespace refloq::engine

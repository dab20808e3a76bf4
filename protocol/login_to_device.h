#pragma once
// The password login of a network scanner: readiness, the scanner's
// lock-out rule, one challenge-response exchange, and after a rejection the
// lock record and attempt id.  Only the scanner's verdict counts; nothing
// is stored and no password is compared here.
//
// The password goes only to a scanner that answered: nothing of the login
// goes to an address whose status query got no whole reply (the login ends
// kNotFound), and the lock record, which carries the password's first 40
// bytes as they are, goes only after the scanner itself answered the login
// (a rejection, or a login mode other than 1).
#include <cstdint>
#include <string_view>

#include "link/device_address.h"
#include "protocol/login_records.h"
#include "protocol/login_result.h"
#include "protocol/login_secret.h"

namespace refloq::protocol {

// Runs the whole login and prints its console texts.  The password stays
// the caller's; every copy made here is wiped before returning.
[[nodiscard]] LoginOutcome LoginToDevice(LoginContext& context,
                                         const link::DeviceAddress& address,
                                         const LoginPassword& password);

// What one challenge-response exchange came to.
enum class LoginVerdict : std::uint8_t {
  kAccepted,  // the reply to the answer arrived and is not LOGIN_REJECTED
  kRejected,  // the scanner said no: LOGIN_REJECTED, or a login mode not 1
  kNoAnswer,  // no verdict: the login mode or the reply to the answer did
              // not arrive, or the answer could not be made
};

// One challenge-response exchange.  Ends kRejected without further
// commands when the login mode is not 1.
[[nodiscard]] LoginVerdict TryLogin(LoginContext& context,
                                    const link::DeviceAddress& address,
                                    const LoginPassword& password);

}  // namespace refloq::protocol

#pragma once
// How a login result is named for scripts and shown to a user.
#include "protocol/login_result.h"

namespace refloq::engine {

struct LoginDescription {
  const char* name;  // stable name for scripts: "ok", "wrong_password",
                     // "locked_out", "not_ready", "usb", "not_found"
  int text_id;       // "Ready" when accepted, else the row's text
};

// A scanner that was not ready, or the USB address, did not judge the
// password: their texts say so rather than "Incorrect password", which
// would invite retyping it into a lock-out; nor did an address where no
// scanner answered ("Device Not Found.  Please Check.").
LoginDescription DescribeLogin(protocol::LoginOutcome result);

}  // namespace refloq::engine

#pragma once
// How a login result is named for scripts and shown to a user.
#include "protocol/login_result.h"

namespace refloq::engine {

struct LoginDescription {
  const char* name;  // stable name for scripts: "ok", "wrong_password",
                     // "locked_out", "not_ready", "usb"
  int text_id;       // "Ready" when accepted, else the row's text
};

// A scanner that was not ready, or the USB address, did not judge the
// password: their texts say so rather than "Incorrect password", which
// would invite retyping it into a lock-out.
LoginDescription DescribeLogin(protocol::LoginResult result);

}  // namespace refloq::engine

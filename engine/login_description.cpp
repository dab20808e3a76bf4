/*
 * Maps each login outcome to its stable script name and the string id shown for it.
 */
#include "engine/login_description.h"

#include "texts/string_ids.h"

namespace refloq::engine {

LoginDescription DescribeLogin(protocol::LoginOutcome result) {
  switch (result) {
    case protocol::LoginOutcome::kOk:
      return {"ok", texts::kTextReady};
    case protocol::LoginOutcome::kWrongPassword:
      return {"wrong_password", texts::kTextPasswordIncorrect};
    case protocol::LoginOutcome::kLockedOut:
      return {"locked_out", texts::kTextLockedOut};
    case protocol::LoginOutcome::kUsb:
      return {"usb", texts::kTextDeviceHasError};
    case protocol::LoginOutcome::kNotFound:
      return {"not_found", texts::kTextDeviceNotFound};
    case protocol::LoginOutcome::kNotReady:
      // kNotReady, and any value outside the cases above, falls through to not_ready with the
      // device-busy text.
      break;
  }
  return {"not_ready", texts::kTextDeviceBusy};
}

}  // namespace refloq::engine

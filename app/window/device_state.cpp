/*
 * Reduces a scanner's status word to a stable name, a text id and whether its row may be selected.
 * Ready and recovery are selectable, and any unknown value counts as an error.
 */
#include "app/window/device_state.h"

#include "protocol/command_routines.h"
#include "texts/string_ids.h"

namespace refloq::window {

DeviceState JudgeDeviceState(bool answered,
                             const protocol::sKestoDeviceStatus& status) {
  // No answer maps to the kUsbNoAnswer sentinel, so it is judged "not_found".
  return JudgeUsbState(answered ? status.wFWInfo : kUsbNoAnswer);
}

DeviceState JudgeUsbState(int state) {
  switch (state) {
    case kUsbNoAnswer:
      return {"not_found", texts::kTextDeviceNotFound, false};
    case protocol::SCANNER_STATUS_READY:
      return {"ready", texts::kTextReady, true};
    case protocol::SCANNER_STATUS_BUSY:
      return {"busy", texts::kTextDeviceBusy, false};
    case protocol::SCANNER_STATUS_RECOVERY:
      return {"recovery", texts::kTextRecoveryMode, true};
    default:
      return {"error", texts::kTextDeviceHasError, false};
  }
}

int QueryUsbStatus() {
  protocol::StatusReply reply{};
  if (!protocol::ReadDeviceStatus(link::DeviceAddress::Usb(), reply)) {
    // A failed read is reported as the sentinel, not as a status word.
    return kUsbNoAnswer;
  }
  return protocol::DecodeDeviceStatus(reply.data()).wFWInfo;
}

}  // namespace refloq::window

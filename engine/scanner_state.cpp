/*
 * Turns a scanner's status reply into the named state the front ends show, and runs status
 * queries. Both JudgeDeviceState and QueryUsbStatus end in the UsbState that JudgeUsbState maps,
 * so one switch decides every name, text and selectability.
 */
#include "engine/scanner_state.h"

#include "protocol/command_routines.h"
#include "texts/string_ids.h"

namespace refloq::engine {

DeviceState JudgeDeviceState(bool answered,
                             const protocol::sKestoDeviceStatus& status) {
  return JudgeUsbState(answered ? update::UsbStateOf(status.wFWInfo)
                                : kUsbNoAnswer);
}

DeviceState JudgeUsbState(UsbState state) {
  switch (state) {
    case UsbState::kNoAnswer:
      return {"not_found", texts::kTextDeviceNotFound, false};
    case UsbState::kReady:
      return {"ready", texts::kTextReady, true};
    case UsbState::kBusy:
      return {"busy", texts::kTextDeviceBusy, false};
    case UsbState::kRecovery:
      return {"recovery", texts::kTextRecoveryMode, true};
  }
  // Reached for any state not listed above, so an unexpected firmware state is reported as an
  // error and cannot be chosen.
  return {"error", texts::kTextDeviceHasError, false};
}

UsbState QueryUsbStatus() {
  protocol::StatusReply reply{};
  if (!protocol::ReadDeviceStatus(link::DeviceAddress::Usb(), reply)) {
    return kUsbNoAnswer;
  }
  return update::UsbStateOf(protocol::DecodeDeviceStatus(reply.data()).wFWInfo);
}

StatusReading ReadStatus(const link::DeviceAddress& address) {
  protocol::StatusReply reply{};
  StatusReading reading;
  // When the read fails, status stays zero-initialised, so callers must check answered first.
  reading.answered = protocol::ReadDeviceStatus(address, reply).ok();
  if (reading.answered) {
    reading.status = protocol::DecodeDeviceStatus(reply.data());
  }
  return reading;
}

}  // namespace refloq::engine

#include "engine/scanner_state.h"

#include "protocol/command_routines.h"
#include "texts/string_ids.h"

namespace refloq::engine {

DeviceState JudgeDeviceState(bool answered,
                             const protocol::sKestoDeviceStatus& status) {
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
    return kUsbNoAnswer;
  }
  return protocol::DecodeDeviceStatus(reply.data()).wFWInfo;
}

StatusReading ReadStatus(const link::DeviceAddress& address) {
  protocol::StatusReply reply{};
  StatusReading reading;
  reading.answered = protocol::ReadDeviceStatus(address, reply).ok();
  if (reading.answered) {
    reading.status = protocol::DecodeDeviceStatus(reply.data());
  }
  return reading;
}

}  // namespace refloq::engine

#pragma once
// A scanner's state as the system names it, from one status query, and
// the USB scanner's status query.
#include "link/device_address.h"
#include "protocol/device_status.h"
#include "update/usb_state.h"

namespace refloq::engine {

using update::UsbState;
// The result of a USB status query that got no answer.
inline constexpr UsbState kUsbNoAnswer = UsbState::kNoAnswer;

struct DeviceState {
  const char* name;  // stable name for scripts: "ready", "busy", "error",
                     // "recovery" or "not_found"
  int text_id;       // the text shown for it
  // Whether the scanner may be chosen for an update: ready or recovery
  // mode.
  bool selectable;
};

// answered: whether the status reply arrived whole.  A state other than
// ready, busy and recovery mode is an error, whatever dwLastErr says.
DeviceState JudgeDeviceState(bool answered,
                             const protocol::sKestoDeviceStatus& status);
// The same for a QueryUsbStatus result.
DeviceState JudgeUsbState(UsbState state);

// GET_DEVICE_STATUS on a connection of its own to "USB": the scanner's
// state from wFWInfo (ready, busy, recovery mode, or any other state), or
// kUsbNoAnswer.
[[nodiscard]] UsbState QueryUsbStatus();

// One status query of a scanner: whether it answered whole, and its
// status record (zeros when it did not).
struct StatusReading {
  bool answered = false;
  protocol::sKestoDeviceStatus status{};
};
StatusReading ReadStatus(const link::DeviceAddress& address);

}  // namespace refloq::engine

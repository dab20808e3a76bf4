#pragma once
// The USB scanner's state as the status probe of the window and the job
// starter reads it: the scanner's wFWInfo, or no answer.  The numbers are
// wFWInfo's own; a value outside the named ones is carried as it came (a
// state the window shows as an error).
#include <cstdint>

#include "protocol/device_status.h"

namespace refloq::update {

enum class UsbState : int {
  kNoAnswer = -1,  // the status query got no whole reply
  kReady = protocol::SCANNER_STATUS_READY,
  kBusy = protocol::SCANNER_STATUS_BUSY,
  kRecovery = protocol::SCANNER_STATUS_RECOVERY,
};

// The state of a status reply's wFWInfo.
constexpr UsbState UsbStateOf(std::uint16_t fw_info) {
  return static_cast<UsbState>(fw_info);
}

}  // namespace refloq::update

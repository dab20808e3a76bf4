#pragma once
// The USB vendor requests that lock (1) and unlock (2) the scanner's control
// pipe.  On a connection without a USB device they send nothing and succeed.
// A request the device could not take fails kIoError; one it answered with
// a non-zero result (the pipe held elsewhere) fails kDeviceBusy.
#include "link/device_connection.h"
#include "link/link_cause.h"

namespace refloq::link {

[[nodiscard]] LinkStatus LockControlPipe(DeviceConnection& connection);
[[nodiscard]] LinkStatus UnlockControlPipe(DeviceConnection& connection);

}  // namespace refloq::link

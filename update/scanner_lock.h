#pragma once
// The lock of one scanner that every run on the machine sees
// (platform/machine_lock.h), so that two runs (two terminals, the window
// and refloq-cli) never update one scanner at once.  A job takes it before
// anything else it does to the scanner (the general job before its
// service stop and status check, the recovery jobs before theirs) and
// holds it to its end (Job::TakeScannerLock).
#include <string>

#include "link/device_address.h"

namespace refloq::update {

// The lock's name: "USB", or the host as four plain decimal parts, so
// that every spelling of one address names one lock ("010.0.0.7" is
// "10.0.0.7"); with "-<port>" when the link reaches scanners on another
// port than theirs (a test peer or a simulator).
std::string ScannerLockName(const link::DeviceAddress& address);

}  // namespace refloq::update

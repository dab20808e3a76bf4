#pragma once
// The link's own USB error texts, English or Traditional Chinese by the
// connection's language id, written to standard output.
#include <string_view>

#include "link/device_connection.h"

namespace refloq::link {

enum class LinkMessageCode : int {
  kGetDescriptorError = 1,
  kUsbTimeout = 21,
  kOverlappedResultError = 22,
  kWriteError = 23,
  kReadError = 24,
  kSizeMismatch = 25,
  // Met only where the driver can tell (libusb); the first two name the
  // device node.
  kNoPermission = 2,
  kDeviceBusy = 3,
  kDeviceGone = 26,
};

inline constexpr std::uint32_t kTraditionalChineseLangId = 0x0404;

void PrintLinkMessage(const DeviceConnection& connection, LinkMessageCode code);
// The same for a text that names a device node ("%s" in the text).
void PrintLinkMessage(const DeviceConnection& connection, LinkMessageCode code,
                      std::string_view node);

}  // namespace refloq::link

#pragma once
// What the console is to say about a link failure, kept as data on the
// connection: the USB texts by code, and the device node the open-time
// texts name.  The link only records them; PrintLinkFailure
// (link_messages.h) makes the text where the failure is handled.
#include <string>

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

struct LinkMessage {
  LinkMessageCode code;
  std::string node;  // the device node for kNoPermission and kDeviceBusy
  bool operator==(const LinkMessage&) const = default;
};

}  // namespace refloq::link

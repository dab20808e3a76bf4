#pragma once
// Why a link operation failed, as data.  Callers decide from the cause;
// the console's diagnosis and the causes in reports are made from it at
// the edge (LinkCauseName, link_messages.h).
#include <cstdint>
#include <string_view>

#include "platform/result.h"

namespace refloq::link {

enum class LinkCause : std::uint8_t {
  kTimedOut,        // no answer within the time limit
  kRefused,         // nobody listens at the address (TCP refusal)
  kUnreachable,     // no route, no such host, connect failed otherwise
  kClosedByPeer,    // the scanner ended the connection mid-exchange
  kShortReply,      // fewer bytes than the exchange needs
  kDeviceGone,      // the USB device was unplugged
  kNoDevice,        // no USB scanner was found to open
  kNoPermission,    // the USB device node may not be opened
  kDeviceBusy,      // another program holds the USB device
  kIoError,         // any other failure of a send, receive or transfer
};

// "timed-out", "refused", "unreachable", "closed-by-peer", "short-reply",
// "device-gone", "no-device", "no-permission", "device-busy", "io-error":
// the names in reports and JSON lines.
std::string_view LinkCauseName(LinkCause cause);

using LinkStatus = Status<LinkCause>;
template <typename T>
using LinkResult = Result<T, LinkCause>;

}  // namespace refloq::link

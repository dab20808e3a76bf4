/*
 * Maps each LinkCause to the fixed lowercase, hyphenated name that reports and JSON lines carry.
 */
#include "link/link_cause.h"

namespace refloq::link {

std::string_view LinkCauseName(LinkCause cause) {
  switch (cause) {
    case LinkCause::kTimedOut:
      return "timed-out";
    case LinkCause::kRefused:
      return "refused";
    case LinkCause::kUnreachable:
      return "unreachable";
    case LinkCause::kClosedByPeer:
      return "closed-by-peer";
    case LinkCause::kShortReply:
      return "short-reply";
    case LinkCause::kDeviceGone:
      return "device-gone";
    case LinkCause::kNoDevice:
      return "no-device";
    case LinkCause::kNoPermission:
      return "no-permission";
    case LinkCause::kDeviceBusy:
      return "device-busy";
    case LinkCause::kIoError:
      return "io-error";
  }
  // Reached only for a value outside the ten enumerators, since every case above returns; such a
  // value is named as the catch-all io-error.
  return "io-error";
}

}  // namespace refloq::link

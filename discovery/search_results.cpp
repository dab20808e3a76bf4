/*
 * Turns each cause into its short hyphenated name.
 */
#include "discovery/search_results.h"

namespace refloq::discovery {

std::string_view SearchCauseName(SearchCause cause) {
  switch (cause) {
    case SearchCause::kNoSockets:
      return "no-sockets";
    case SearchCause::kNoProbeTemplate:
      return "no-probe-template";
    case SearchCause::kProbeFailed:
      return "probe-failed";
    case SearchCause::kNothingFound:
      // kNothingFound and any value not listed fall through to "nothing-found".
      break;
  }
  return "nothing-found";
}

std::string_view AddressSearchCauseName(AddressSearchCause cause) {
  switch (cause) {
    case AddressSearchCause::kAlreadyKnown:
      return "already-known";
    case AddressSearchCause::kNotAnAddress:
      return "not-an-address";
    case AddressSearchCause::kNoAnswer:
      return "no-answer";
    case AddressSearchCause::kDeviceError:
      return "device-error";
    case AddressSearchCause::kBusy:
      // kBusy and any value not listed fall through to "busy".
      break;
  }
  return "busy";
}

}  // namespace refloq::discovery

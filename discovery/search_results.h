#pragma once
// What the searches find and why one finds nothing, as data; the caller
// makes whatever it shows from them.
#include <functional>
#include <string_view>
#include <vector>

#include "link/device_address.h"
#include "platform/result.h"

namespace refloq::discovery {

// Why a search, a probe or a rediscovery ended without a scanner.
enum class SearchCause {
  kNoSockets,        // the sockets library could not start
  kNoProbeTemplate,  // the probe template (BINARY 136) is missing or empty
  kProbeFailed,      // a probe could not be sent (socket, bind, short send)
  kNothingFound,     // every probe went out; no scanner was found
};

// "no-sockets", "no-probe-template", "probe-failed", "nothing-found".
std::string_view SearchCauseName(SearchCause cause);

// A scanner a search found: its address and the text id of its status
// ("Ready", texts/string_ids.h).
struct FoundScanner {
  link::DeviceAddress address;
  int status_text_id = 0;
  friend bool operator==(const FoundScanner&, const FoundScanner&) = default;
};

// Why the search by address listed nothing.
enum class AddressSearchCause {
  kAlreadyKnown,  // the caller holds the address already; nothing was asked
  kNotAnAddress,  // the text names no device address
  kNoAnswer,      // no status reply (refused, silent, cut short)
  kDeviceError,   // the status reply carried a non-zero dwLastErr
  kBusy,          // the scanner answered with wFWInfo not 0
};

// "already-known", "not-an-address", "no-answer", "device-error", "busy".
std::string_view AddressSearchCauseName(AddressSearchCause cause);

// What a network search found.
struct NetworkSearchReport {
  // In the order they were confirmed.
  std::vector<FoundScanner> found;
  // Scanners that answered the probe but not the status query, or answered
  // it with an error.
  int unanswered = 0;
};

// What a search asks of its caller.  Both are called on the search's own
// thread, one call at a time.
struct SearchListener {
  // True when the caller holds the address already: the search passes
  // over it without asking it.  Unset: nothing is known.
  std::function<bool(const link::DeviceAddress&)> is_known;
  // A scanner was found, as soon as it is confirmed, while the search goes
  // on.  Unset: found scanners are only returned.
  std::function<void(const FoundScanner&)> scanner_found;
};

}  // namespace refloq::discovery

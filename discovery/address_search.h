#pragma once
// "Search by IP Address": asks one typed address for its status over the
// device link, without any WS-Discovery traffic.  A ready scanner is found
// ("Ready"); every other answer is a typed cause.
#include <string_view>

#include "discovery/search_results.h"

namespace refloq::discovery {

// `is_known` (may be unset) tells whether the caller holds the address
// already: then nothing is asked (kAlreadyKnown).
Result<FoundScanner, AddressSearchCause> SearchByAddress(
    std::string_view typed_address,
    const std::function<bool(const link::DeviceAddress&)>& is_known);

}  // namespace refloq::discovery

/*
 * Turns one typed address into a found scanner or a cause: the text is parsed, an address the
 * caller already holds is refused before any traffic, and one status query decides the rest.
 */
#include "discovery/address_search.h"

#include "discovery/status_confirmation.h"
#include "texts/string_ids.h"

namespace refloq::discovery {

Result<FoundScanner, AddressSearchCause> SearchByAddress(
    std::string_view typed_address,
    const std::function<bool(const link::DeviceAddress&)>& is_known) {
  const auto address = link::DeviceAddress::Parse(typed_address);
  if (!address) return Fail(AddressSearchCause::kNotAnAddress);
  if (is_known && is_known(*address)) {
    return Fail(AddressSearchCause::kAlreadyKnown);
  }
  switch (QueryStatus(*address)) {
    case StatusAnswer::kReady:
      return FoundScanner{*address, texts::kTextReady};
    case StatusAnswer::kBusy:
      return Fail(AddressSearchCause::kBusy);
    case StatusAnswer::kDeviceError:
      return Fail(AddressSearchCause::kDeviceError);
    case StatusAnswer::kNoAnswer:
      break;
  }
  // Reached from kNoAnswer and from any answer value the switch does not list.
  return Fail(AddressSearchCause::kNoAnswer);
}

}  // namespace refloq::discovery

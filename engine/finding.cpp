/*
 * Forwards the network search and the search by address to discovery. It also maps each outcome to
 * the ordered notices a user sees, given as string ids or as the one fixed missing-template text.
 */
#include "engine/finding.h"

#include "discovery/address_search.h"
#include "discovery/network_search.h"
#include "texts/string_ids.h"

namespace refloq::engine {
namespace {

// The missing-template box: fixed texts, not in the string table.
constexpr SearchNotice kNoProbeTemplate{
    0, "No Send Data,Please check sample file", "Error"};

SearchNotice Text(int text_id) { return {text_id, {}, {}}; }

}  // namespace

std::string NoticeText(const SearchNotice& notice,
                       const std::function<std::string(int id)>& ui) {
  // A zero id marks a fixed text. A numbered text needs `ui`, and without it the text comes out
  // empty.
  if (notice.text_id == 0) return std::string(notice.fixed_text);
  return ui ? ui(notice.text_id) : std::string();
}

NetworkSearchResult SearchNetwork(const SearchListener& listener) {
  return discovery::SearchNetworkDevices(listener);
}

AddressSearchResult SearchAddress(
    std::string_view typed,
    const std::function<bool(const link::DeviceAddress&)>& is_known) {
  return discovery::SearchByAddress(typed, is_known);
}

std::vector<SearchNotice> NoticesOf(const NetworkSearchResult& result) {
  if (result) {
    std::vector<SearchNotice> notices;
    // A success with some scanners unanswered gives two notices, not found and then added; with
    // none unanswered, only the added notice is given.
    if (result->unanswered > 0)
      notices.push_back(Text(texts::kTextDeviceNotFound));
    notices.push_back(Text(texts::kTextAddSuccess));
    return notices;
  }
  switch (result.cause()) {
    case SearchCause::kNothingFound:
      return {Text(texts::kTextDeviceNotFound)};
    case SearchCause::kNoProbeTemplate:
      return {kNoProbeTemplate};
    case SearchCause::kNoSockets:
    case SearchCause::kProbeFailed:
      break;  // the search ends without a word
  }
  return {};
}

std::vector<SearchNotice> NoticesOf(const AddressSearchResult& result) {
  if (result) return {};
  switch (result.cause()) {
    // An address that is already in the list ends without a notice.
    case AddressSearchCause::kAlreadyKnown:
      break;
    case AddressSearchCause::kBusy:
      return {Text(texts::kTextSearchDeviceBusy)};
    case AddressSearchCause::kNotAnAddress:
    case AddressSearchCause::kNoAnswer:
    case AddressSearchCause::kDeviceError:
      // A malformed text, silence and a device error are all shown as not found.
      return {Text(texts::kTextDeviceNotFound)};
  }
  return {};
}

std::vector<SearchNotice> NoticesOfRediscovery(SearchCause cause) {
  // Every other cause of a failed rediscovery gives no notice.
  if (cause == SearchCause::kNoProbeTemplate) return {kNoProbeTemplate};
  return {};
}

}  // namespace refloq::engine

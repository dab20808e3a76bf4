#pragma once
// Finding scanners: the network search (WS-Discovery from every local
// IPv4 address) and the search by address, returning what they found or
// why they found nothing (discovery/search_results.h), and what a user is
// told of either, as the window tells it (SearchNotice).
//
// Threads: a search runs on the caller's thread and calls its listener
// there.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "discovery/search_results.h"
#include "platform/result.h"

namespace refloq::engine {

using discovery::AddressSearchCause;
using discovery::AddressSearchCauseName;
using discovery::FoundScanner;
using discovery::NetworkSearchReport;
using discovery::SearchCause;
using discovery::SearchCauseName;
using discovery::SearchListener;

using NetworkSearchResult = Result<NetworkSearchReport, SearchCause>;
using AddressSearchResult = Result<FoundScanner, AddressSearchCause>;

// The network search; each scanner reaches listener.scanner_found as it is
// confirmed, and the report lists them all.
[[nodiscard]] NetworkSearchResult SearchNetwork(const SearchListener& listener);

// The search by address of a typed text.
[[nodiscard]] AddressSearchResult SearchAddress(
    std::string_view typed,
    const std::function<bool(const link::DeviceAddress&)>& is_known);

// One thing a user is told: a text by its string id, or one of the fixed
// texts the program carries besides its numbered texts, with its caption
// (empty: the program's name).
struct SearchNotice {
  int text_id = 0;
  std::string_view fixed_text;
  std::string_view caption;
};

// The notice's text with the program's texts.
std::string NoticeText(const SearchNotice& notice,
                       const std::function<std::string(int id)>& ui);

// What a user is told of a search's end, in order: for the network
// search at most one "Device Not Found.  Please Check." and "Add IP
// Address Success." when it found scanners; the missing probe template's
// notice; for the search by address "Device Not Found.  Please Check." or
// "Device is Busy." ("Search Device is Busy").
std::vector<SearchNotice> NoticesOf(const NetworkSearchResult& result);
std::vector<SearchNotice> NoticesOf(const AddressSearchResult& result);
// A rediscovery's: only the missing probe template is told.
std::vector<SearchNotice> NoticesOfRediscovery(SearchCause cause);

}  // namespace refloq::engine

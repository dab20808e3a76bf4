#pragma once
// "Search Network Device": a WS-Discovery Probe from every local IPv4
// address; every scanner of the model that answers and then answers a
// status query is found.
//
// Per local address, one MessageID and up to 15 cycles.  A cycle gathers
// the answers while it listens (SearchAnswers) and then asks each new
// address for its status, several at once (ConfirmScanners); an address
// the caller knows is passed over without a query.  After the first match
// anywhere each further address gets a single cycle.
//
// Runs on the caller's thread; the listener's calls come on that thread.
#include "discovery/search_results.h"

namespace refloq::discovery {

// The scanners found, and how many answered the probe but not the status
// query; kNothingFound when none was found, or the cause that ended the
// search early (scanners found before it were already reported to the
// listener).
Result<NetworkSearchReport, SearchCause> SearchNetworkDevices(
    const SearchListener& listener);

}  // namespace refloq::discovery

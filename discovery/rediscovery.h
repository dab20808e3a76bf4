#pragma once
// Finding one scanner again after its restart, by the UUID text read before
// the update: the same probes as a network search, but only the ProbeMatch
// whose braced endpoint id is exactly the wanted id counts, and only when
// the scanner at its IPv4 address then answers the readiness query with
// wFWInfo 0.  Reports nothing to anyone; the caller decides what a missing
// probe template shows.
//
// Bounded whatever arrives: each cycle listens at most 5 s after its probe,
// queries included; one address is asked at most once a cycle; and no cycle
// starts, and no cycle goes on listening, after the caller's limit.
//
// Runs on update workers, several at once and beside a network search; each
// call has its own sockets, MessageID and probe port.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "discovery/probe_exchange.h"
#include "discovery/search_results.h"

namespace refloq::discovery {

// The address text of a candidate: at most 15 characters.
inline constexpr std::size_t kMaxCandidateAddressLength = 15;

struct RediscoveryOptions {
  // Where the step trace would go (the trace switch is always 0).
  std::string trace_path;
  // Milliseconds (scaled) the whole rediscovery may take from its start;
  // unset: 15 cycles per local address.
  std::optional<std::uint32_t> limit_ms;
};

// The address of the wanted scanner, found and ready; kNothingFound when
// it was not, or the cause that ended the rediscovery early.
Result<link::DeviceAddress, SearchCause> RediscoverDevice(
    std::string_view wanted_id, const RediscoveryOptions& options = {});

// One listening cycle of RediscoverDevice over `datagrams`: the wanted
// scanner's address as soon as it has answered ready, nothing when the
// cycle ends without that.
std::optional<link::DeviceAddress> CollectMatchingDevice(
    DatagramSource& datagrams, const ListenWindow& window,
    std::string_view message_id, std::string_view wanted_id,
    std::string_view trace_path);

}  // namespace refloq::discovery

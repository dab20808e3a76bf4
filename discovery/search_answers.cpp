/*
 * Gathers a search's answers into an ordered address list, once per address and capped, and hands
 * out what came since the last TakeNew.
 */
#include "discovery/search_answers.h"

#include <algorithm>

#include "discovery/probe_match.h"

namespace refloq::discovery {

std::optional<link::DeviceAddress> ReadIpv4Address(std::string_view text) {
  // Only text that ParseIpv4Address accepts reaches DeviceAddress::Parse, so "USB" and host names
  // give nothing.
  std::uint8_t bytes[4];
  if (!link::ParseIpv4Address(text, bytes)) return std::nullopt;
  return link::DeviceAddress::Parse(text);
}

void SearchAnswers::Take(std::string_view answer, std::string_view message_id) {
  const auto match = ParseProbeMatch(answer, message_id);
  if (!match || !IsScannerModel(match->model) || !match->address) return;
  // Counted before the address is read or deduplicated, so repeats and unreadable texts count too.
  if (!match->address->empty()) ++matches_;
  const auto address = ReadIpv4Address(*match->address);
  if (!address) {
    ++unreadable_;
    return;
  }
  // One scanner, one query: "10.0.0.7" and "010.0.0.7" are one address.
  const bool seen =
      std::ranges::any_of(seen_, [&](const link::DeviceAddress& known) {
        return known.ipv4() == address->ipv4();
      });
  // At the cap further new addresses are dropped, while matches_ still counts their answers.
  if (seen || seen_.size() >= max_addresses_) return;
  seen_.push_back(*address);
}

std::vector<link::DeviceAddress> SearchAnswers::TakeNew() {
  std::vector<link::DeviceAddress> fresh(
      seen_.begin() + static_cast<std::ptrdiff_t>(handed_out_), seen_.end());
  handed_out_ = seen_.size();
  return fresh;
}

}  // namespace refloq::discovery

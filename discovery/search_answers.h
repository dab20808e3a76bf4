#pragma once
// The answers of one network search, gathered while its cycles listen: the
// IPv4 address of every ProbeMatch that names the model, each address once
// per search whatever it is spelt like or however often it comes.  Asking
// the scanners comes after each cycle, so reading answers never waits on
// a scanner.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "link/device_address.h"

namespace refloq::discovery {

// Addresses one search takes at most; answers naming further ones are
// passed over.  Far above any fleet on one network, and a bound on what a
// stream of forged answers can make a search ask.
inline constexpr std::size_t kMaxSearchAddresses = 1024;

// The IPv4 address an answer's address text names; nothing for "USB" or
// any other text.
std::optional<link::DeviceAddress> ReadIpv4Address(std::string_view text);

class SearchAnswers {
 public:
  explicit SearchAnswers(std::size_t max_addresses = kMaxSearchAddresses)
      : max_addresses_(max_addresses) {}

  // Reads one answer text of the probe that sent message_id.
  void Take(std::string_view answer, std::string_view message_id);

  // Matches with a non-empty address text, duplicates included.
  int matches() const { return matches_; }
  // Matches whose address text is no IPv4 address ("USB", a host name).
  int unreadable() const { return unreadable_; }
  // The addresses not handed out before, in the order they came.
  std::vector<link::DeviceAddress> TakeNew();

 private:
  std::size_t max_addresses_;
  int matches_ = 0;
  int unreadable_ = 0;
  std::vector<link::DeviceAddress> seen_;
  std::size_t handed_out_ = 0;
};

}  // namespace refloq::discovery

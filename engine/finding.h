#pragma once
// Finding scanners: the network search (WS-Discovery from every local
// IPv4 address) and the search by address, each returning the scanners it
// found; what a user is told besides (nothing found, a busy scanner, the
// search's end) reaches the listener as it happens.
//
// Threads: a search runs on the caller's thread and calls the listener
// there.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "link/device_address.h"

namespace refloq::engine {

// A scanner a search found, and the text id of its state ("Ready").
struct FoundScanner {
  link::DeviceAddress address;
  int text_id = 0;
};

class SearchListener {
 public:
  virtual ~SearchListener() = default;
  // A scanner found, as soon as it is confirmed.
  virtual void Found(const FoundScanner& /*scanner*/) {}
  // A notice of the search (its text made with the search's texts; the
  // caption empty for the program's own).
  virtual void Notice(std::string_view /*text*/, std::string_view /*caption*/) {
  }
};

// What a search already knows: scanners listed earlier are not listed
// again.  A search's texts by string id.
struct SearchSetup {
  std::vector<link::DeviceAddress> known;
  std::function<std::string(int id)> ui;
};

// The network search; returns the scanners it found, in order.
std::vector<FoundScanner> SearchNetwork(const SearchSetup& setup,
                                        SearchListener& listener);

// The search by address of a typed text: the scanner there when it
// answers ready (none when it is known already, busy, silent, or the text
// names no scanner).
std::vector<FoundScanner> SearchAddress(const SearchSetup& setup,
                                        std::string_view typed,
                                        SearchListener& listener);

}  // namespace refloq::engine

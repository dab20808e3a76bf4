#pragma once
// The caller of a search as the discovery tests see it: the addresses it
// holds already, and the scanners reported found, in order.
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "discovery/search_results.h"

namespace refloq::discovery::testing {

class SearchRecorder {
 public:
  explicit SearchRecorder(std::vector<std::string> known = {})
      : known_(std::move(known)) {}

  SearchListener Listener() {
    SearchListener listener;
    listener.is_known = [this](const link::DeviceAddress& address) {
      return std::ranges::find(known_, address.Text()) != known_.end();
    };
    listener.scanner_found = [this](const FoundScanner& scanner) {
      std::lock_guard lock(mutex_);
      found_.push_back(scanner);
    };
    return listener;
  }

  std::vector<FoundScanner> Found() const {
    std::lock_guard lock(mutex_);
    return found_;
  }

 private:
  const std::vector<std::string> known_;
  mutable std::mutex mutex_;
  std::vector<FoundScanner> found_;
};

// The addresses of `scanners`, sorted.
inline std::vector<std::string> SortedAddresses(
    const std::vector<FoundScanner>& scanners) {
  std::vector<std::string> addresses;
  for (const auto& scanner : scanners) {
    addresses.push_back(scanner.address.Text());
  }
  std::ranges::sort(addresses);
  return addresses;
}

}  // namespace refloq::discovery::testing

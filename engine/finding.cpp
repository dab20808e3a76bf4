#include "engine/finding.h"

#include "discovery/address_search.h"
#include "discovery/network_search.h"
#include "engine/discovery_adaptors.h"

namespace refloq::engine {
namespace {

// The scanners a search knows: those known before it and those it found,
// as the searches of discovery/ look them up.
class KnownScanners final : public discovery::DeviceList {
 public:
  KnownScanners(const std::vector<link::DeviceAddress>& known,
                SearchListener& listener, std::vector<FoundScanner>& found)
      : known_(known), listener_(listener), found_(found) {}

  int RowCount() const override {
    return static_cast<int>(known_.size() + found_.size());
  }
  std::optional<link::DeviceAddress> AddressAt(int row) const override {
    const auto index = static_cast<std::size_t>(row);
    if (index < known_.size()) return known_[index];
    if (index - known_.size() < found_.size()) {
      return found_[index - known_.size()].address;
    }
    return std::nullopt;
  }
  void AppendRow(const link::DeviceAddress& address,
                 int status_text_id) override {
    found_.push_back({address, status_text_id});
    listener_.Found(found_.back());
  }

 private:
  const std::vector<link::DeviceAddress>& known_;
  SearchListener& listener_;
  std::vector<FoundScanner>& found_;
};

template <typename Search>
std::vector<FoundScanner> RunSearch(const SearchSetup& setup,
                                    SearchListener& listener, Search search) {
  std::vector<FoundScanner> found;
  KnownScanners scanners(setup.known, listener, found);
  internal::NoScanners none;
  internal::NoticeSink notices(
      [&listener](std::string_view text, std::string_view caption) {
        listener.Notice(text, caption);
      });
  discovery::DiscoveryWindow window{scanners, none, notices, setup.ui, ""};
  search(window);
  return found;
}

}  // namespace

std::vector<FoundScanner> SearchNetwork(const SearchSetup& setup,
                                        SearchListener& listener) {
  return RunSearch(setup, listener, [](discovery::DiscoveryWindow& window) {
    discovery::SearchNetworkDevices(window);
  });
}

std::vector<FoundScanner> SearchAddress(const SearchSetup& setup,
                                        std::string_view typed,
                                        SearchListener& listener) {
  return RunSearch(setup, listener,
                   [typed](discovery::DiscoveryWindow& window) {
                     discovery::SearchByAddress(window, typed);
                   });
}

}  // namespace refloq::engine

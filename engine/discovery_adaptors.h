#pragma once
// The engine's side of the searches of discovery/: an empty list of known
// scanners and a sink that hands the searches' messages on as notices.
// Internal to the engine.
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "discovery/discovery_window.h"

namespace refloq::engine::internal {

// A list that knows no scanner and keeps none.
class NoScanners final : public discovery::DeviceList {
 public:
  int RowCount() const override { return 0; }
  std::optional<link::DeviceAddress> AddressAt(int) const override {
    return std::nullopt;
  }
  void AppendRow(const link::DeviceAddress&, int) override {}
};

// Each message of a search, handed on as a notice (text, caption).
class NoticeSink final : public discovery::MessageSink {
 public:
  using Notice = std::function<void(std::string_view, std::string_view)>;
  explicit NoticeSink(Notice notice) : notice_(std::move(notice)) {}
  void ShowMessage(std::string_view text, std::string_view caption) override {
    notice_(text, caption);
  }

 private:
  Notice notice_;
};

}  // namespace refloq::engine::internal

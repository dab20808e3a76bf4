#pragma once
// How a search's results and notices are printed: each scanner found as
// ADDRESS<TAB>TEXT, each notice as a message (standard error, or a JSON
// line).
#include "cli/command.h"
#include "engine/finding.h"

namespace refloq::cli {

class SearchPrinter final : public engine::SearchListener {
 public:
  // print_found: false prints the notices only (a search that only
  // gathers addresses).
  explicit SearchPrinter(Context& context, bool print_found = true)
      : context_(context), print_found_(print_found) {}

  void Found(const engine::FoundScanner& scanner) override;
  void Notice(std::string_view text, std::string_view caption) override;

  // The search's setup: the program's texts, and the scanners listed so
  // far, which a later search does not list again.
  engine::SearchSetup Setup() const;
  int ListedCount() const { return static_cast<int>(listed_.size()); }

 private:
  Context& context_;
  const bool print_found_;
  std::vector<link::DeviceAddress> listed_;
};

}  // namespace refloq::cli

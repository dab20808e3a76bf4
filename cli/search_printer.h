#pragma once
// How a search's results and notices are printed: each scanner found as
// ADDRESS<TAB>TEXT, each notice as a message (standard error, or a JSON
// line).  A scanner listed once is known to the later searches of the
// same command.
#include <vector>

#include "cli/command.h"
#include "engine/finding.h"

namespace refloq::cli {

class SearchPrinter {
 public:
  // print_found: false prints the notices only (a search that only
  // gathers addresses).
  explicit SearchPrinter(Context& context, bool print_found = true)
      : context_(context), print_found_(print_found) {}

  // The listener of a network search: the scanners listed so far are
  // known; each one found is printed.
  engine::SearchListener Listener();
  bool IsListed(const link::DeviceAddress& address) const;
  void Found(const engine::FoundScanner& scanner);
  void Print(const std::vector<engine::SearchNotice>& notices);

  const std::vector<link::DeviceAddress>& listed() const { return listed_; }

 private:
  Context& context_;
  const bool print_found_;
  std::vector<link::DeviceAddress> listed_;
};

}  // namespace refloq::cli

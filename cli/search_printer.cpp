/*
 * Prints search results and notices and keeps every address found, so later searches of the same
 * command treat those scanners as known.
 */
#include "cli/search_printer.h"

#include <algorithm>

namespace refloq::cli {

engine::SearchListener SearchPrinter::Listener() {
  engine::SearchListener listener;
  // The lambdas capture this, so the printer must outlive every use of the returned listener.
  listener.is_known = [this](const link::DeviceAddress& address) {
    return IsListed(address);
  };
  listener.scanner_found = [this](const engine::FoundScanner& scanner) {
    Found(scanner);
  };
  return listener;
}

bool SearchPrinter::IsListed(const link::DeviceAddress& address) const {
  // Linear search over every address found so far.
  return std::find(listed_.begin(), listed_.end(), address) != listed_.end();
}

void SearchPrinter::Found(const engine::FoundScanner& scanner) {
  // The address is recorded even when printing is off, so a search that only gathers addresses
  // still marks its scanners as known.
  listed_.push_back(scanner.address);
  if (!print_found_) return;
  context_.report.Row(scanner.address.Text(),
                      context_.ui(scanner.status_text_id));
}

void SearchPrinter::Print(const std::vector<engine::SearchNotice>& notices) {
  for (const engine::SearchNotice& notice : notices) {
    nlohmann::json fields = nlohmann::json::object();
    if (!notice.caption.empty()) fields["caption"] = notice.caption;
    context_.report.Message(engine::NoticeText(notice, context_.ui), fields);
  }
}

}  // namespace refloq::cli

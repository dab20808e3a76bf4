#include "cli/search_printer.h"

namespace refloq::cli {

void SearchPrinter::Found(const engine::FoundScanner& scanner) {
  listed_.push_back(scanner.address);
  if (!print_found_) return;
  context_.report.Row(scanner.address.Text(), context_.ui(scanner.text_id));
}

void SearchPrinter::Notice(std::string_view text, std::string_view caption) {
  nlohmann::json fields = nlohmann::json::object();
  if (!caption.empty()) fields["caption"] = caption;
  context_.report.Message(text, fields);
}

engine::SearchSetup SearchPrinter::Setup() const {
  return {listed_, context_.ui};
}

}  // namespace refloq::cli

/*
 * Turns engine events and the command's own calls into printed rows and a per-scanner record. Each
 * entry point first maps the address to its position in the constructor's address list and drops
 * addresses outside it. It then updates that scanner's Scanner entry under the mutex and, after
 * releasing the lock, either writes the live table row at that position or prints a report row
 * with a stage field. Print handles every JobReport path: it stamps the first and final report
 * times and copies outcome, cause and facts only from a final report. Of hands out a copy of the
 * entry for the closing lines.
 */
#include "cli/run_printer.h"

#include <algorithm>

namespace refloq::cli {

RunPrinter::RunPrinter(Context& context,
                       std::vector<link::DeviceAddress> addresses, bool live)
    : context_(context), addresses_(std::move(addresses)) {
  // Without live, live_ stays null and every print falls through to report rows; the table gets
  // the same address list, so an IndexOf result is also its row.
  if (live) live_ = std::make_unique<LiveTable>(context.report, addresses_);
}

// Linear search giving the position in the command's list, or -1 for an address the command did
// not name, which every caller treats as a reason to print nothing.
int RunPrinter::IndexOf(const link::DeviceAddress& address) const {
  const auto it = std::find(addresses_.begin(), addresses_.end(), address);
  return it == addresses_.end() ? -1
                                : static_cast<int>(it - addresses_.begin());
}

void RunPrinter::PrintChoice(const link::DeviceAddress& address,
                             std::string_view stage, int text_id) {
  const int index = IndexOf(address);
  if (index < 0) return;
  const std::string text = context_.ui(text_id);
  {
    std::lock_guard lock(mutex_);
    // operator[] creates the entry on first use, so Of returns a Scanner for a scanner that only
    // showed a choice text; its outcome stays kNotStarted and it has no times.
    scanners_[address].text = text;
  }
  if (live_) {
    live_->Write(index, text);
    return;
  }
  context_.report.Row(address.Text(), text, {{"stage", stage}});
}

void RunPrinter::PrintCurrent(const link::DeviceAddress& address,
                              const std::string& text) {
  const int index = IndexOf(address);
  if (index < 0) return;
  {
    std::lock_guard lock(mutex_);
    Scanner& scanner = scanners_[address];
    scanner.text = text;
    // Marked final with outcome kCurrent but with no started or ended time, since no job ran for
    // this scanner.
    scanner.outcome = engine::JobOutcome::kCurrent;
    scanner.ended_final = true;
  }
  if (live_) {
    live_->Write(index, text);
    return;
  }
  context_.report.Row(address.Text(), text, {{"stage", "check"}});
}

void RunPrinter::PrintFinal(const link::DeviceAddress& address, int row,
                            int text_id) {
  Print(address, row, "recover", engine::JobReport::Final(text_id));
}

void RunPrinter::PrintRowText(const link::DeviceAddress& address, int row,
                              int text_id) {
  Print(address, row, "update", engine::JobReport::Text(text_id));
}

void RunPrinter::OnJobReported(const engine::JobReportedEvent& event) {
  Print(event.address, event.row,
        event.kind == engine::JobKind::kRecoverFw ? "recover" : "update",
        event.report);
}

void RunPrinter::Print(const link::DeviceAddress& address, int row,
                       std::string_view stage,
                       const engine::JobReport& report) {
  // A cleared row is not a text.
  if (report.is_cleared()) return;
  const int index = IndexOf(address);
  if (index < 0) return;
  const std::string text = engine::StatusText(report, context_.ui);
  // The trace line is written before the state update, whether or not the live table is on.
  if (steps_ != nullptr) steps_->Step(address, row, "text: " + text);
  {
    const WallTime now = std::chrono::system_clock::now();
    std::lock_guard lock(mutex_);
    Scanner& scanner = scanners_[address];
    // Only the first report sets started, so started to ended spans the whole job.
    if (!scanner.started) scanner.started = now;
    scanner.text = text;
    // A non-final report only refreshes the text; outcome, cause and facts come from a final
    // report, and a later final report overwrites them.
    if (report.is_final()) {
      scanner.ended = now;
      scanner.ended_final = true;
      scanner.outcome = report.outcome;
      scanner.cause = report.cause;
      scanner.facts = report.facts;
    }
  }
  if (live_) {
    live_->WriteReport(index, report, text);
    return;
  }
  nlohmann::json fields = {{"stage", stage}};
  // The cause field is added only when the report carries one, written as the link cause's name.
  if (report.cause) fields["cause"] = link::LinkCauseName(*report.cause);
  context_.report.Row(address.Text(), text, fields);
}

std::optional<RunPrinter::Scanner> RunPrinter::Of(
    const link::DeviceAddress& address) const {
  std::lock_guard lock(mutex_);
  const auto it = scanners_.find(address);
  if (it == scanners_.end()) return std::nullopt;
  // A copy taken under the lock, so the caller can read it while workers keep reporting.
  return it->second;
}

void RunPrinter::OnNotice(const engine::SearchNotice& notice) {
  // An empty caption is left out rather than written as an empty field.
  nlohmann::json fields = nlohmann::json::object();
  if (!notice.caption.empty()) fields["caption"] = notice.caption;
  context_.report.Message(engine::NoticeText(notice, context_.ui), fields);
}

}  // namespace refloq::cli

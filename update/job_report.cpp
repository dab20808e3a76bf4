/*
 * Turns a final string id into a report whose outcome hosts can act on, and renders any report as
 * row text through a caller-supplied string loader.
 */
#include "update/job_report.h"

#include "texts/string_ids.h"
#include "update/status_format.h"

namespace refloq::update {

JobReport JobReport::Final(int id) {
  JobReport report = Text(id);
  // Only the listed ids get their own outcome; any other final id counts as kFailed.
  switch (id) {
    case texts::kTextSuccess:
    case texts::kTextRecoverFwSuccess:
      report.outcome = JobOutcome::kSucceeded;
      break;
    case texts::kTextCannotDowngrade:
      report.outcome = JobOutcome::kRefused;
      break;
    case texts::kTextCancelled:
      report.outcome = JobOutcome::kCancelled;
      break;
    case texts::kTextNotStarted:
      report.outcome = JobOutcome::kNotStarted;
      break;
    case texts::kTextWouldUpdate:
      report.outcome = JobOutcome::kWouldUpdate;
      break;
    case texts::kTextInUse:
      report.outcome = JobOutcome::kInUse;
      break;
    default:
      report.outcome = JobOutcome::kFailed;
  }
  return report;
}

std::string StatusText(const JobReport& report, const UiStringLoader& ui) {
  if (report.text_id != 0) {
    // An empty loader gives an empty format instead of calling an empty std::function, which would
    // throw std::bad_function_call.
    const std::string text = ui ? ui(report.text_id) : std::string();
    // The format may come from a language library: only its integer
    // conversions are filled, never through printf.
    if (report.arg_count == 2) {
      return FormatTwoNumbers(text, report.args[0], report.args[1]);
    }
    return text;
  }
  // A report with text id 0 and a percent of 0 or more renders as progress, e.g. Progress(42) goes
  // to ProgressText(42); a cleared report falls through to empty.
  if (report.percent >= 0) return ProgressText(report.percent);
  return {};
}

}  // namespace refloq::update

#pragma once
// What a job reports into its row, as data: a string id with its numbers,
// or a bare percentage, and whether it is the job's final report and how
// the job ended.  The text a user reads is made from it where it is shown
// (StatusText), so hosts decide from ids and outcomes, never from texts.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "link/device_address.h"
#include "link/link_cause.h"

namespace refloq::update {

// A user-visible text by its string id (UTF-8).
using UiStringLoader = std::function<std::string(int id)>;

enum class JobOutcome : std::uint8_t {
  kRunning,      // not a final report
  kSucceeded,    // final "Success." or "Recover FW Success, ..."
  kFailed,       // any other final text
  kRefused,      // the downgrade guard refused the image
  kCancelled,    // stopped on request before its image
  kNotStarted,   // never started (a stop request, too many failures)
  kWouldUpdate,  // a dry run passed every check
  kCurrent,      // no job: it already reports the version the run expects
  kInUse,        // refused: another job or run holds the scanner's lock
};

// What a job learnt of its scanner, handed to its host with the final
// report, so that the host reads nothing again from whatever answers now.
struct JobFacts {
  // The UUID read right after the lock (UUID_Before).
  std::optional<std::string> uuid;
  // Where the scanner answered with that UUID after its restart: the job's
  // address, or where it was found again.  Unset unless it succeeded.
  std::optional<link::DeviceAddress> confirmed_at;
  // Its firmware version there (information record 4), when read.
  std::optional<std::uint32_t> version_after;

  bool operator==(const JobFacts&) const = default;
};

struct JobReport {
  // The string id of the text; 0 for a bare percentage or a cleared row.
  int text_id = 0;
  // The numbers the text's format takes, in order (the restart countdown:
  // minutes, seconds).
  std::array<int, 2> args{};
  int arg_count = 0;
  // "%d%%" when text_id is 0 and this is not negative.
  int percent = -1;
  JobOutcome outcome = JobOutcome::kRunning;
  // Why a failed job failed, where a link failure ended it.
  std::optional<link::LinkCause> cause;
  // Set on the final reports of jobs: what the job learnt.
  std::optional<JobFacts> facts;

  // The empty text: the row cleared before its job starts.
  static JobReport Cleared() { return {}; }
  static JobReport Text(int id) {
    JobReport report;
    report.text_id = id;
    return report;
  }
  static JobReport Progress(int percent) {
    JobReport report;
    report.percent = percent;
    return report;
  }
  static JobReport Countdown(int id, int minutes, int seconds) {
    JobReport report = Text(id);
    report.args = {minutes, seconds};
    report.arg_count = 2;
    return report;
  }
  // The job's last report: succeeded for "Success." (114) and
  // "Recover FW Success, Please Reboot Device." (137); refused, cancelled,
  // not started, would-update and in-use for the texts of those ends;
  // failed otherwise.
  static JobReport Final(int id);

  bool is_final() const { return outcome != JobOutcome::kRunning; }
  bool is_cleared() const { return text_id == 0 && percent < 0; }
  bool operator==(const JobReport&) const = default;
};

// The text of `report` with the texts of `ui`: the string (its integer
// conversions filled with the args), "NN%", or empty.
std::string StatusText(const JobReport& report, const UiStringLoader& ui);

}  // namespace refloq::update

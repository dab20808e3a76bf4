#pragma once
// How refloq-cli follows an engine run: each job report printed as
// ADDRESS<TAB>TEXT with its stage ("update" or "recover"; a live table on
// a terminal), written to the step log, and kept per scanner (its first
// and last report's time, its last text and outcome) for the closing
// lines, the report and the history.  Notices become messages.
//
// Threads: events come from the run's starter and from every job's
// worker; each line is printed whole.
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "cli/live_table.h"
#include "cli/run_report.h"
#include "engine/engine_context.h"
#include "engine/run_events.h"

namespace refloq::cli {

class RunPrinter final : public engine::RunListener {
 public:
  // addresses: the command's scanners, in their order (the rows of the
  // live table); live: draw the live table instead of lines.
  RunPrinter(Context& context, std::vector<link::DeviceAddress> addresses,
             bool live);

  // Writes each job's texts into `steps` too (--trace).
  void LogSteps(engine::StepSink* steps) { steps_ = steps; }

  // A text of the "↓" step (stage "login" or "probe") for a scanner.
  void PrintChoice(const link::DeviceAddress& address, std::string_view stage,
                   int text_id);
  // A scanner that gets no job: it already reports the version the run
  // expects (stage "check").
  void PrintCurrent(const link::DeviceAddress& address,
                    const std::string& text);
  // The final text of a job that could not start (its image did not
  // load), stage "recover".
  void PrintFinal(const link::DeviceAddress& address, int row, int text_id);
  // A text written into a scanner's row `row` outside its job (the image
  // that would not load), stage "update".
  void PrintRowText(const link::DeviceAddress& address, int row, int text_id);

  // What the run showed of one scanner.
  struct Scanner {
    std::optional<WallTime> started;  // its first report in the run
    std::optional<WallTime> ended;    // its final report
    std::string text;                 // its last text
    engine::JobOutcome outcome = engine::JobOutcome::kNotStarted;
    bool ended_final = false;
    std::optional<link::LinkCause> cause;
    // What the job learnt of its scanner (its final report's).
    std::optional<engine::JobFacts> facts;
  };
  std::optional<Scanner> Of(const link::DeviceAddress& address) const;

  void OnJobReported(const engine::JobReportedEvent& event) override;
  void OnNotice(const engine::SearchNotice& notice) override;

 private:
  int IndexOf(const link::DeviceAddress& address) const;
  void Print(const link::DeviceAddress& address, int row,
             std::string_view stage, const engine::JobReport& report);

  Context& context_;
  const std::vector<link::DeviceAddress> addresses_;
  std::unique_ptr<LiveTable> live_;
  engine::StepSink* steps_ = nullptr;
  mutable std::mutex mutex_;
  std::map<link::DeviceAddress, Scanner> scanners_;
};

}  // namespace refloq::cli

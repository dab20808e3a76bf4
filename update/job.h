#pragma once
// One running update job as its worker sees it: its row and address, handed
// over when the worker starts, and the ways it reports into its row and
// ends.  Every job's last report is a final one (WriteFinal or Finish).
#include <optional>
#include <string>
#include <string_view>

#include "link/device_address.h"
#include "link/link_cause.h"
#include "platform/machine_lock.h"
#include "update/job_board.h"

namespace refloq::update {

class Job {
 public:
  Job(JobBoard& board, int row, const link::DeviceAddress& address);
  // A job whose reports go to another sink than the board's (the
  // Recover FW job's); slot `row` is still the board's.
  Job(JobBoard& board, int row, const link::DeviceAddress& address,
      JobReportSink& rows);
  Job(const Job&) = delete;
  Job& operator=(const Job&) = delete;

  int row() const { return row_; }
  const link::DeviceAddress& address() const { return address_; }
  bool is_usb() const { return address_.is_usb(); }

  // Tells the job's report sink that the job has begun on its thread.
  void Began();
  // Replaces the report in the job's row.
  void Write(const JobReport& report);
  // The text of a string id.
  void WriteString(int id);
  // A bare percentage ("NN%").
  void WriteProgress(int percent);
  // The restart countdown text with its minutes and seconds.
  void WriteCountdown(int minutes, int seconds);
  // The job's final report (JobReport::Final) with the job's facts: its
  // last write.  For exits that still close their connection before they
  // free the slot.
  void WriteFinal(int id);
  // What the job has learnt of its scanner so far; the final report
  // carries it.  The job's own thread only.
  JobFacts& facts() { return facts_; }

  // The link failure that failed the job's step: a failed final report
  // carries it (JobReport::cause).
  void NoteLinkFailure(link::LinkCause cause) { link_failure_ = cause; }

  // Marks the slot idle and tells the board's idle listener when no job
  // is left.
  // Only the first call acts, so the slot can be freed before the final
  // report and again as the job ends.
  void FreeSlot();
  // The end of most jobs: the final report, then FreeSlot.
  void Finish(int id);

  // Takes the machine-wide lock of the job's scanner (scanner_lock.h) for
  // the rest of the job: false when another job or run holds it (the job
  // is then refused "Device is in use by another update.").  A machine
  // without a usable lock folder gives no lock and no refusal.
  [[nodiscard]] bool TakeScannerLock();

  // Whether the job should end "Cancelled, ..." at this safe point (a stop
  // was requested).
  bool StopRequested() const { return board_.StopRequestedFor(row_); }
  // Just before the image goes: false when the job must stop instead;
  // after true the job runs to its end whatever is requested.
  [[nodiscard]] bool CommitToImage() {
    return board_.CommitToImage(row_, address_);
  }

 private:
  JobBoard& board_;
  JobReportSink* rows_ = nullptr;  // null: the board's sink
  int row_;
  link::DeviceAddress address_;
  bool slot_freed_ = false;
  JobFacts facts_;
  // Released as the job's worker ends.
  std::optional<platform::MachineLock> scanner_lock_;
  std::optional<link::LinkCause> link_failure_;
};

}  // namespace refloq::update

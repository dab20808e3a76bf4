/*
 * Routes a worker's reports to its own sink when one was given, else to the board, and ends the
 * job. Finish runs WriteFinal and then FreeSlot. The final report carries the job's facts and, for
 * a failure, the noted link cause, while the board counts failed finals.
 */
#include "update/job.h"

#include <utility>

#include "texts/string_ids.h"
#include "update/scanner_lock.h"

namespace refloq::update {

Job::Job(JobBoard& board, int row, const link::DeviceAddress& address)
    : board_(board), row_(row), address_(address) {}

Job::Job(JobBoard& board, int row, const link::DeviceAddress& address,
         JobReportSink& rows)
    : Job(board, row, address) {
  rows_ = &rows;
}

void Job::Began() {
  if (rows_ != nullptr) {
    rows_->JobBegan(row_, address_);
  } else {
    board_.JobBegan(row_, address_);
  }
}

void Job::Write(const JobReport& report) {
  // Counted on the board even when reports go to another sink, so failures() includes such jobs.
  if (report.is_final()) board_.CountFinal(report);
  if (rows_ != nullptr) {
    rows_->WriteJobReport(row_, report);
  } else {
    board_.WriteJobReport(row_, report);
  }
}

void Job::WriteString(int id) { Write(JobReport::Text(id)); }

void Job::WriteProgress(int percent) { Write(JobReport::Progress(percent)); }

void Job::WriteCountdown(int minutes, int seconds) {
  Write(JobReport::Countdown(texts::kTextRebootCountdown, minutes, seconds));
}

void Job::WriteFinal(int id) {
  JobReport report = JobReport::Final(id);
  report.facts = facts_;
  // Only a failed outcome gets the cause; other outcomes ignore any noted link failure.
  if (report.outcome == JobOutcome::kFailed) report.cause = link_failure_;
  Write(report);
}

bool Job::TakeScannerLock() {
  Result<platform::MachineLock, platform::MachineLockCause> lock =
      platform::MachineLock::TryTake(ScannerLockName(address_));
  // Only a held lock refuses; any other cause lets the job go on without one.
  if (!lock) return lock.cause() != platform::MachineLockCause::kHeld;
  scanner_lock_.emplace(std::move(lock).value());
  return true;
}

void Job::FreeSlot() {
  if (slot_freed_) return;
  slot_freed_ = true;
  // The row's commitment is dropped before the slot is released, so a job that later reuses the
  // row cannot find it already committed.
  board_.JobEnded(row_);
  board_.slots().Release(row_);
  // Checked after Release, so the freed slot no longer counts as busy.
  board_.NotifyIfIdle();
}

void Job::Finish(int id) {
  WriteFinal(id);
  FreeSlot();
}

}  // namespace refloq::update

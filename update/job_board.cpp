/*
 * Forwards reports to the host's sink, decides when to tell the idle listener, and keeps the stop
 * request with the map of rows committed to their image. The start counter and failure count are
 * atomics, while the stop flag and committed_ change only under stop_mutex_. Because of that lock,
 * a commit and a stop request are decided in one order.
 */
#include "update/job_board.h"

namespace refloq::update {

JobBoard::JobBoard(JobReportSink& reports, IdleListener& idle)
    : reports_(reports), idle_(idle) {}

void JobBoard::WriteJobReport(int row, const JobReport& report) {
  reports_.WriteJobReport(row, report);
}

void JobBoard::JobBegan(int row, const link::DeviceAddress& address) {
  reports_.JobBegan(row, address);
}

void JobBoard::NotifyIfIdle() {
  // For example, the starter begins rows 0 and 1, and row 0 ends before row 1 is marked busy; the
  // counter of 1 keeps the listener quiet.
  if (starts_under_way_.load() > 0 || slots_.AnyBusy()) return;
  idle_.JobsIdle();
}

void JobBoard::BeginStart() { ++starts_under_way_; }

void JobBoard::EndStart() { --starts_under_way_; }

std::vector<link::DeviceAddress> JobBoard::RequestStop() {
  std::lock_guard lock(stop_mutex_);
  stop_requested_ = true;
  std::vector<link::DeviceAddress> running_on;
  // Only committed rows are listed; the others meet the stop through StopRequestedFor or
  // CommitToImage.
  for (const auto& [row, address] : committed_) running_on.push_back(address);
  return running_on;
}

bool JobBoard::StopRequested() const {
  std::lock_guard lock(stop_mutex_);
  return stop_requested_;
}

bool JobBoard::StopRequestedFor(int row) const {
  std::lock_guard lock(stop_mutex_);
  // A committed row is exempt, so a stop never reaches a job past its commitment.
  return stop_requested_ && committed_.count(row) == 0;
}

bool JobBoard::CommitToImage(int row, const link::DeviceAddress& address) {
  std::lock_guard lock(stop_mutex_);
  // Checked before the stop flag, so a row committed before a stop keeps answering true.
  if (committed_.count(row) != 0) return true;
  if (stop_requested_) return false;
  committed_.insert_or_assign(row, address);
  return true;
}

void JobBoard::JobEnded(int row) {
  std::lock_guard lock(stop_mutex_);
  committed_.erase(row);
}

bool JobBoard::AnyImageUnderWay() const {
  std::lock_guard lock(stop_mutex_);
  return !committed_.empty();
}

void JobBoard::CountFinal(const JobReport& report) {
  if (report.outcome == JobOutcome::kFailed) ++failures_;
}

}  // namespace refloq::update

#pragma once
// The state an engine shares with its update jobs: the slot table, the
// sink of the jobs' reports and the word when they are idle.  Its owner
// keeps it alive while any worker may still run.
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/device_address.h"
#include "update/job_host.h"
#include "update/slot_table.h"

namespace refloq::update {

class JobBoard {
 public:
  JobBoard(JobReportSink& reports, IdleListener& idle);
  JobBoard(const JobBoard&) = delete;
  JobBoard& operator=(const JobBoard&) = delete;

  SlotTable& slots() { return slots_; }
  const SlotTable& slots() const { return slots_; }

  void WriteJobReport(int row, const JobReport& report);
  void JobBegan(int row, const link::DeviceAddress& address);

  // Tells the idle listener if, and only if, no slot is busy and no start is
  // under way (a job that ends while later rows are still being started
  // must not look idle under the starter).
  void NotifyIfIdle();

  // The starter holds this while it starts jobs; see StartGuard.
  void BeginStart();
  void EndStart();

  // A stop request (Ctrl-C): no job starts any more, and each running job
  // ends with "Cancelled, ..." at its next safe point before its image.
  // Jobs whose image is already under way go on to their end: returns
  // their addresses.  The request stays for the board's life.  Any thread.
  std::vector<link::DeviceAddress> RequestStop();
  bool StopRequested() const;
  // Whether the job of `row` is to stop: a stop was requested and its image
  // is not under way.
  bool StopRequestedFor(int row) const;
  // Called by a job just before it sends its image: false when it is to
  // stop (it then ends cancelled); else the job is marked as one that runs
  // to its end.  Either a job is told to stop here, or RequestStop names
  // it.
  [[nodiscard]] bool CommitToImage(int row, const link::DeviceAddress& address);
  // The job of `row` has ended or freed its slot.
  void JobEnded(int row);
  // Whether any job's image is on its way (committed, not yet ended): the
  // window holds off the end of the session meanwhile.  Any thread.
  bool AnyImageUnderWay() const;

  // Jobs whose final report was a failure (JobOutcome::kFailed).
  void CountFinal(const JobReport& report);
  int failures() const { return failures_.load(); }

 private:
  JobReportSink& reports_;
  IdleListener& idle_;
  SlotTable slots_;
  std::atomic<int> starts_under_way_{0};
  std::atomic<int> failures_{0};
  mutable std::mutex stop_mutex_;
  bool stop_requested_ = false;
  std::map<int, link::DeviceAddress> committed_;  // row -> address
};

}  // namespace refloq::update

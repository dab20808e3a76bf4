/*
 * Starts update jobs, one worker thread per row, on a JobBoard whose slot table tracks busy rows.
 * StartJobs walks the rows in order, applies the parallel, failure and deadline limits, and hands
 * each allowed row to StartOne, which claims the slot, joins any old thread, clears the row and
 * calls LaunchClaimedJob. That call runs the worker inside a Job on a new thread and attaches the
 * thread to the slot; when no thread can be made, it undoes the claim and writes the final failure
 * itself.
 */
#include "update/job_starter.h"

#include <atomic>
#include <memory>
#include <optional>
#include <system_error>
#include <utility>

#include "platform/clock.h"
#include "texts/string_ids.h"

namespace refloq::update {
namespace {

class StdThreadLauncher final : public ThreadLauncher {
 public:
  bool Launch(std::function<void()> body, std::thread& thread) override {
    try {
      // std::thread reports a thread it cannot create as std::system_error, which becomes false
      // here.
      thread = std::thread(std::move(body));
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }
};

// Holds off NotifyIfIdle while the starter runs.
class StartGuard {
 public:
  explicit StartGuard(JobBoard& board) : board_(board) { board_.BeginStart(); }
  ~StartGuard() { board_.EndStart(); }
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;

 private:
  JobBoard& board_;
};

const JobWorker& ChooseWorker(const CheckedRow& row,
                              const JobWorkers& workers) {
  // Only USB rows that have both a recovery worker and a status query are asked for their state;
  // every other row gets the general update worker.
  if (!row.address.is_usb() || !workers.usb_recovery ||
      !workers.query_usb_status) {
    return workers.update;
  }
  const bool recovery_mode = workers.query_usb_status() == UsbState::kRecovery;
  return recovery_mode ? workers.usb_recovery : workers.update;
}

void StartOne(JobBoard& board, const CheckedRow& row, const JobWorkers& workers,
              ThreadLauncher& launcher) {
  if (!SlotTable::InRange(row.index)) {
    board.WriteJobReport(row.index,
                         JobReport::Final(texts::kTextFailedAborted));
    return;
  }
  // The row's previous worker may have freed the slot just before its
  // final report: let it finish before the row is cleared for the new job.
  const bool claimed = board.slots().TryClaim(row.index);
  // The join runs only after a successful claim, so a slot held by a running job is never waited
  // on; the row is cleared either way, and a busy row then gets no new job.
  if (claimed) board.slots().JoinThread(row.index);
  board.WriteJobReport(row.index, JobReport::Cleared());
  if (!claimed) return;
  // A worker that cannot start has written its row's final report.
  (void)LaunchClaimedJob(board, row.index, row.address,
                         ChooseWorker(row, workers), launcher);
}

}  // namespace

bool StartLimits::DeadlinePassed() const {
  return deadline_ms &&
         platform::Clock::HasPassed(deadline_start, *deadline_ms);
}

JobWorker MakeEnvironmentWorker(void (*run)(Job&, const UpdateEnvironment&),
                                UpdateEnvironment environment) {
  auto shared =
      std::make_shared<const UpdateEnvironment>(std::move(environment));
  return [run, shared](Job& job) { run(job, *shared); };
}

bool LaunchClaimedJob(JobBoard& board, int index,
                      const link::DeviceAddress& address, JobWorker worker,
                      ThreadLauncher& launcher, JobReportSink* rows) {
  auto ended = std::make_shared<std::atomic<bool>>(false);
  auto body = [&board, worker = std::move(worker), index, address, rows,
               ended] {
    {
      // The inner scope destroys the Job before ended is set, so the Job's destructor has run by
      // the time the thread counts as ended.
      std::optional<Job> job;
      if (rows != nullptr) {
        job.emplace(board, index, address, *rows);
      } else {
        job.emplace(board, index, address);
      }
      job->Began();
      if (worker) worker(*job);
      job->FreeSlot();  // a no-op when the worker already ended the job
    }
    ended->store(true);
  };
  std::thread thread;
  if (!launcher.Launch(std::move(body), thread)) {
    // The claim is undone before the final report and the idle check, so NotifyIfIdle sees the
    // freed slot.
    board.slots().Release(index);
    const JobReport failed = JobReport::Final(texts::kTextFailedAborted);
    if (rows != nullptr) {
      rows->WriteJobReport(index, failed);
    } else {
      board.WriteJobReport(index, failed);
    }
    board.NotifyIfIdle();
    return false;
  }
  board.slots().AttachThread(index, std::move(thread), std::move(ended));
  return true;
}

ThreadLauncher& DefaultThreadLauncher() {
  static StdThreadLauncher launcher;
  return launcher;
}

void StartJobs(JobBoard& board, std::span<const CheckedRow> rows,
               const JobWorkers& workers, ThreadLauncher& launcher,
               const StartLimits& limits) {
  {
    StartGuard guard(board);
    // Baselines make the limits count only this call's jobs: with 3 slots already busy and
    // max_parallel 2, the next row waits while 5 or more are busy.
    const int busy_before = board.slots().BusyCount();
    const int failures_before = board.failures();
    for (const CheckedRow& row : rows) {
      if (limits.max_parallel > 0) {
        while (!board.StopRequested() && !limits.DeadlinePassed() &&
               board.slots().BusyCount() - busy_before >= limits.max_parallel) {
          platform::Clock::Sleep(kWaveLookMs);
        }
      }
      const bool too_many_failures =
          limits.max_failures > 0 &&
          board.failures() - failures_before >= limits.max_failures;
      if (board.StopRequested() || too_many_failures ||
          limits.DeadlinePassed()) {
        board.WriteJobReport(row.index,
                             JobReport::Final(texts::kTextNotStarted));
        continue;
      }
      StartOne(board, row, workers, launcher);
      // The pause follows every row handed to StartOne, including one whose slot was busy or whose
      // index was out of range.
      platform::Clock::Sleep(kJobStartPauseMs);
    }
  }
  // Called after the guard has ended the start, since the guard holds this notification off.
  board.NotifyIfIdle();
}

}  // namespace refloq::update

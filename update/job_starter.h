#pragma once
// The worker side of an update run: one job per chosen scanner, in row
// order, 1000 ms apart.  Each worker receives its row and
// address directly when it starts.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "update/job.h"
#include "update/job_board.h"
#include "update/update_environment.h"
#include "update/usb_state.h"

namespace refloq::update {

inline constexpr std::uint32_t kJobStartPauseMs = 1000;

struct CheckedRow {
  int index = 0;
  link::DeviceAddress address;
};

using JobWorker = std::function<void(Job&)>;

// How far a start may go; 0 leaves a limit off (no limit).
struct StartLimits {
  // At most this many of the start's jobs run at once: the next row waits
  // until one of them has freed its slot (still 1000 ms after the last
  // start).
  int max_parallel = 0;
  // Once this many jobs have failed, no more start.
  int max_failures = 0;
  // No job starts once the clock has passed deadline_start +
  // deadline_ms (platform::Clock ticks); unset: no deadline.  Running
  // jobs go to their end.
  std::optional<std::uint32_t> deadline_ms;
  std::uint32_t deadline_start = 0;

  bool DeadlinePassed() const;
};

// How often a start that waits for a free place looks again.
inline constexpr std::uint32_t kWaveLookMs = 100;

struct JobWorkers {
  JobWorker update;        // the general update workflow
  JobWorker usb_recovery;  // a USB device in recovery mode (update if unset)
  // The USB scanner's status query.
  std::function<UsbState()> query_usb_status;
};

// Creates a worker thread; false when the thread cannot be created.
class ThreadLauncher {
 public:
  virtual ~ThreadLauncher() = default;
  [[nodiscard]] virtual bool Launch(std::function<void()> body,
                                    std::thread& thread) = 0;
};

// std::thread, reporting a refusal as false.
ThreadLauncher& DefaultThreadLauncher();

// A worker that runs `run` for each job over one copy of `environment`,
// shared by the jobs and alive as long as any of them.
JobWorker MakeEnvironmentWorker(void (*run)(Job&, const UpdateEnvironment&),
                                UpdateEnvironment environment);

// Runs `worker` for row `index` on a thread of its own, in the slot the
// caller has already claimed (and whose old thread it has joined).  The
// job's reports go to `rows`, or to the board's sink when it is
// null.  A thread that cannot be created frees the slot, writes the final
// "Failed, FW Update Aborted." and tells the board when it is idle; false then.
[[nodiscard]] bool LaunchClaimedJob(JobBoard& board, int index,
                                    const link::DeviceAddress& address,
                                    JobWorker worker, ThreadLauncher& launcher,
                                    JobReportSink* rows = nullptr);

// Starts the jobs of the chosen rows.  For each row, in order: clears its
// report; a row at index 200 or beyond gets no job and the final report
// "Failed, FW Update Aborted."; a row whose slot is busy gets nothing;
// otherwise the slot is claimed and the worker started (a worker that cannot
// be started frees the slot and writes the same final report).  Then a
// 1000 ms pause, after every chosen row.  At the end the board tells its
// idle listener if no job is left running.
//
// With `limits`, or once a stop is requested (JobBoard::RequestStop), a row
// that may not start gets the final report "Not Started, FW Update
// Aborted." (JobOutcome::kNotStarted) and no pause.
void StartJobs(JobBoard& board, std::span<const CheckedRow> rows,
               const JobWorkers& workers,
               ThreadLauncher& launcher = DefaultThreadLauncher(),
               const StartLimits& limits = {});

}  // namespace refloq::update

#pragma once
// The engine: the one place a front end (the window logic, refloq-cli, a
// test) starts update runs and the Recover FW job, and follows them
// through typed events (run_events.h).  It holds the 200 job slots, the
// stop request and its context; finding scanners (finding.h), logging in
// (login.h) and reading their facts (scanner_facts.h, scanner_state.h)
// are beside it.
//
// Threads: runs are started from one thread at a time (a front end's
// command thread); jobs run on workers of their own and report through
// the subscribers.  RequestStop may be called from any thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "engine/engine_context.h"
#include "engine/run_events.h"
#include "update/job_board.h"
#include "update/job_starter.h"

namespace refloq::engine {

// How far a run's start may go: at most so many jobs at once, no starts
// after so many failures or after a deadline.
using update::StartLimits;

// How many jobs an engine runs at once at most: one per slot, rows 0 to
// kJobSlots - 1; a row beyond gets no job.
inline constexpr int kJobSlots = update::kSlotCount;
constexpr bool RowHasSlot(int row) { return row >= 0 && row < kJobSlots; }

// One scanner of a run: its row (the slot its job takes; rows at 200 and
// beyond get no job) and its address.
struct RunScanner {
  int row = 0;
  link::DeviceAddress address;
};

// The deciphered image a run sends, and what keeps its bytes alive while
// any job may still read them.
struct RunImage {
  std::span<const std::uint8_t> bytes;
  std::shared_ptr<const void> owner;
};

struct RunOptions {
  // At most so many jobs at once, no more starts after so many failures;
  // 0 leaves a limit off.
  update::StartLimits limits;
  // Every check up to the image, then the scanner unlocked; no recovery
  // transfer either.
  bool dry_run = false;
  // Waits for a sleeping scanner to wake up.
  bool wait_for_wake = true;
  // "EnableDowngrade" of the settings: nonzero runs the downgrade guard.
  int enable_downgrade = 1;
};

struct RunRequest {
  std::vector<RunScanner> scanners;
  RunImage image;
  RunOptions options;
};

// A still-image service start type that a killed run left behind is put
// back (at a program's start).
void PutBackStillImageService();

class Engine {
 public:
  explicit Engine(EngineContext context);
  // Close, if not closed yet.
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  // Adds a subscriber of every run's events; before the first run.  It
  // must outlive the engine's jobs.
  void Subscribe(RunListener& listener);

  // The engine's seams on the calling thread while the scope lives: for
  // the searches, logins and status reads (finding.h, login.h,
  // scanner_state.h) a front end runs for this engine.  The engine's own
  // calls and threads have them anyway.
  [[nodiscard]] platform::ThreadSeamsScope OnThisThread() const {
    return platform::ThreadSeamsScope(&context_.seams);
  }

  // Starts one job per scanner, in order, 1000 ms apart, as far as the
  // options and a stop request allow; returns when every scanner has its
  // job or its final report.  A USB scanner in recovery mode gets the
  // recovery transfer.
  void RunUpdate(const RunRequest& request);
  // The Recover FW job on the USB scanner with `image`, in slot 0, when
  // that slot is free; then a 1000 ms pause.  Whether a job started.
  bool RecoverFw(const RunImage& image);

  // A stop request: no job starts any more, and each running job stops
  // at its next safe point before its image.  Returns the addresses of
  // jobs whose image is already on its way (they go on to their end).
  // Stays for the engine's life.  Any thread.
  std::vector<link::DeviceAddress> RequestStop();
  bool StopRequested() const;
  // Whether the slot of `row` holds a job, or any slot does.
  bool SlotBusy(int row) const;
  bool AnyJobBusy() const;
  // Whether any job's image is on its way (it runs to its end whatever is
  // requested): the moment a session's end must wait.
  bool ImageUnderWay() const;
  // Returns when no slot holds a job and every job that began has written
  // its final report.  Not from a subscriber.
  void WaitUntilIdle();

  // Waits a while for the jobs' threads to end, then, once, starts the
  // still-image service again when a USB job may have stopped it.
  void Close();

 private:
  class Sink;
  class Idle;
  class SeamLauncher;
  void Emit(const auto& call);
  link::DeviceAddress AddressOf(JobKind kind, int row) const;

  const EngineContext context_;
  std::vector<RunListener*> listeners_;
  std::unique_ptr<Sink> update_sink_;
  std::unique_ptr<Sink> recover_sink_;
  std::unique_ptr<Idle> idle_;
  std::unique_ptr<update::JobBoard> board_;
  std::unique_ptr<SeamLauncher> launcher_;
  bool IsIdle() const;
  void Wake();

  mutable std::mutex rows_mutex_;
  std::mutex idle_mutex_;
  std::condition_variable idle_cv_;
  std::map<int, link::DeviceAddress> update_rows_;
  std::atomic<bool> usb_job_started_{false};
  bool closed_ = false;
};

}  // namespace refloq::engine

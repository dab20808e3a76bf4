/*
 * Tests of how StartJobs turns checked rows into jobs. It claims a slot per row in the board's
 * SlotTable, creates each worker thread through a ThreadLauncher, and leaves each worker to report
 * into its own row through its Job. The board signals its IdleListener once no slot is busy. Test
 * doubles record thread creation, worker starts and row writes with ticks and thread ids. The
 * fixture runs the Clock 100 times faster and joins leftover workers before restoring real time.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "platform/clock.h"
#include "tests/update/recording_host.h"
#include "texts/string_ids.h"
#include "update/job_board.h"
#include "update/job_starter.h"
#include "update/slot_table.h"

namespace refloq::update {
namespace {

using platform::Clock;
using testing::RecordingControls;
using testing::RecordingRowWriter;

constexpr double kScale = 100.0;  // 1000 ms of the system take 10 ms

class JobModel : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetScale(kScale); }
  // Waits for any worker a test left running before time goes back to real speed, so no worker
  // still sleeps on the fast clock when the next test begins.
  void TearDown() override {
    board_.slots().WaitForWorkers(100, 1000);
    Clock::SetScale(1.0);
  }

  RecordingRowWriter rows_;
  RecordingControls controls_;
  // Declared after rows_ and controls_, so both exist before the board is built on them.
  JobBoard board_{rows_, controls_};
};

// What each worker saw when it started.
struct StartRecord {
  int row = 0;
  std::string address;
  std::uint32_t tick = 0;
  std::thread::id thread;
};

// Workers add records from their own threads under the mutex; Starts returns a copy, so the test
// can read it while workers may still be adding.
class StartLog {
 public:
  void Add(const Job& job) {
    std::lock_guard lock(mutex_);
    // The thread id lets the test match each later row write to the worker that made it.
    starts_.push_back({job.row(), job.address().Text(), Clock::TickCount(),
                       std::this_thread::get_id()});
  }
  std::vector<StartRecord> Starts() const {
    std::lock_guard lock(mutex_);
    return starts_;
  }

 private:
  // Mutable so that the const Starts can still lock it.
  mutable std::mutex mutex_;
  std::vector<StartRecord> starts_;
};

// Notes when each worker thread is created.
class TimingLauncher final : public ThreadLauncher {
 public:
  // Notes the tick before delegating, so consecutive entries measure the pause StartJobs leaves
  // between thread creations.
  bool Launch(std::function<void()> body, std::thread& thread) override {
    ticks.push_back(Clock::TickCount());
    return DefaultThreadLauncher().Launch(std::move(body), thread);
  }
  std::vector<std::uint32_t> ticks;
};

TEST_F(JobModel, ThreeJobsStartApartWriteOnlyTheirRowsAndEnableAfterTheLast) {
  StartLog log;
  std::atomic<int> finished{0};
  int finished_at_enable = -1;
  bool busy_at_enable = true;
  // Runs inside JobsIdle, so it captures how many workers had finished and whether any slot was
  // busy at the moment of enabling.
  controls_.on_enable = [&] {
    finished_at_enable = finished.load();
    busy_at_enable = board_.slots().AnyBusy();
  };
  // The first job runs longest, so the last job to end is not the last one
  // started.
  JobWorkers workers;
  // Row 0 sleeps 5000 ms, about 50 ms real, and the others 500 ms, so the first job started is the
  // last to end. Progress equals the row index, so row 5 writes "5%".
  workers.update = [&](Job& job) {
    log.Add(job);
    job.WriteProgress(job.row());  // a text of the row's own
    Clock::Sleep(job.row() == 0 ? 5000 : 500);
    ++finished;
    job.Finish(texts::kTextSuccess);
  };
  const std::vector<CheckedRow> rows = {
      {0, "127.0.0.2"}, {2, "127.0.0.3"}, {5, "USB"}};
  TimingLauncher launcher;
  StartJobs(board_, rows, workers, launcher);
  board_.slots().WaitForWorkers(100, 1000);

  ASSERT_EQ(launcher.ticks.size(), 3u);
  for (std::size_t i = 1; i < launcher.ticks.size(); ++i) {
    // Unsigned tick differences: each creation must come at least one 1000 ms start pause after
    // the one before.
    EXPECT_GE(launcher.ticks[i] - launcher.ticks[i - 1], 1000u);
  }

  const std::vector<StartRecord> starts = log.Starts();
  ASSERT_EQ(starts.size(), 3u);
  // Threads may begin to run in any order; each got its own row.
  std::map<std::thread::id, int> row_of_thread;
  std::map<int, std::string> address_of_row;
  for (const StartRecord& start : starts) {
    row_of_thread[start.thread] = start.row;
    address_of_row[start.row] = start.address;
  }
  EXPECT_EQ(address_of_row,
            (std::map<int, std::string>{
                {0, "127.0.0.2"}, {2, "127.0.0.3"}, {5, "USB"}}));
  // Writes from threads that are not workers, such as the initial cleared text, are skipped; a
  // worker's writes must land only in its own row.
  for (const testing::RowWrite& write : rows_.Writes()) {
    const auto it = row_of_thread.find(write.writer);
    if (it != row_of_thread.end()) {
      EXPECT_EQ(write.row, it->second) << write.text;
    }
  }
  // Each row reads a cleared text, then its own progress, then the final text; for row 2 that is
  // "", "2%", "Success.".
  for (const CheckedRow& row : rows) {
    EXPECT_EQ(rows_.TextsOf(row.index),
              (std::vector<std::string>{"", std::to_string(row.index) + "%",
                                        "Success."}));
    EXPECT_EQ(rows_.OutcomeOf(row.index), JobOutcome::kSucceeded);
  }
  EXPECT_EQ(controls_.enabled(), 1);
  EXPECT_EQ(finished_at_enable, 3);
  EXPECT_FALSE(busy_at_enable);
}

// Returns from each launch only once its job has ended, so that every job
// ends while the starter still runs, however slowly threads start.
class EndedBeforeReturnLauncher final : public ThreadLauncher {
 public:
  // The wrapped body sets the promise after the job ends. The wait happens only if the thread
  // launched, because a body that never runs would leave it waiting forever.
  bool Launch(std::function<void()> body, std::thread& thread) override {
    auto ended = std::make_shared<std::promise<void>>();
    std::future<void> done = ended->get_future();
    const bool launched = DefaultThreadLauncher().Launch(
        [body = std::move(body), ended] {
          body();
          ended->set_value();
        },
        thread);
    if (launched) done.wait();
    return launched;
  }
};

// Both jobs end before StartJobs returns, yet the controls are enabled exactly once and only after
// both jobs ran. The starter, not a job ending early, gives the final enabling.
TEST_F(JobModel, JobsEndingDuringTheStartLeaveTheControlsToTheStarter) {
  std::atomic<int> started{0};
  int started_at_enable = -1;
  controls_.on_enable = [&] { started_at_enable = started.load(); };
  JobWorkers workers;
  workers.update = [&](Job& job) {
    ++started;
    job.Finish(texts::kTextFailedAborted);
  };
  const std::vector<CheckedRow> rows = {{0, "127.0.0.2"}, {1, "127.0.0.3"}};
  EndedBeforeReturnLauncher launcher;
  StartJobs(board_, rows, workers, launcher);
  EXPECT_EQ(controls_.enabled(), 1);
  EXPECT_EQ(started_at_enable, 2);
}

TEST_F(JobModel, RowsOutsideTheSlotTableOrWithABusySlotGetNoJob) {
  std::set<int> started_rows;
  std::mutex mutex;
  JobWorkers workers;
  workers.update = [&](Job& job) {
    std::lock_guard lock(mutex);
    started_rows.insert(job.row());
  };
  // Slot 7 is claimed in advance, so row 7 gets only its cleared text and no worker. Rows 200 and
  // 250 are outside the table and fail, while row 199 runs.
  ASSERT_TRUE(board_.slots().TryClaim(7));  // a job of an earlier start
  const std::vector<CheckedRow> rows = {{7, "127.0.0.2"},
                                        {199, "127.0.0.3"},
                                        {200, "127.0.0.4"},
                                        {250, "127.0.0.5"}};
  StartJobs(board_, rows, workers);
  board_.slots().WaitForWorkers(100, 1000);

  EXPECT_EQ(started_rows, (std::set<int>{199}));
  EXPECT_EQ(rows_.TextsOf(7), (std::vector<std::string>{""}));
  EXPECT_EQ(rows_.LastTextOf(200), "Failed, FW Update Aborted.");
  EXPECT_EQ(rows_.LastTextOf(250), "Failed, FW Update Aborted.");
  EXPECT_EQ(rows_.OutcomeOf(200), JobOutcome::kFailed);
  EXPECT_EQ(rows_.OutcomeOf(250), JobOutcome::kFailed);
  EXPECT_TRUE(board_.slots().IsBusy(7));
  // With slot 7 still held, idleness is not reached; releasing it and calling NotifyIfIdle gives
  // the single enabling.
  EXPECT_EQ(controls_.enabled(), 0);  // slot 7 still busy
  board_.slots().Release(7);
  board_.NotifyIfIdle();
  EXPECT_EQ(controls_.enabled(), 1);
}

class RefusingLauncher final : public ThreadLauncher {
 public:
  explicit RefusingLauncher(std::set<int> refused_calls)
      : refused_(std::move(refused_calls)) {}
  // Counts every call, refused ones included, so the set names zero-based launch positions.
  bool Launch(std::function<void()> body, std::thread& thread) override {
    if (refused_.count(call_++) != 0) return false;
    return DefaultThreadLauncher().Launch(std::move(body), thread);
  }

 private:
  std::set<int> refused_;
  int call_ = 0;
};

TEST_F(JobModel, AWorkerThatCannotStartFreesItsSlotAndSaysSo) {
  struct Case {
    std::set<int> refused;
    std::set<int> started;
  };
  // Refusing launch 0 leaves only row 1 started, refusing both starts nothing, and refusing launch
  // 1 leaves only row 0.
  for (const Case& c : {Case{{0}, {1}}, Case{{0, 1}, {}}, Case{{1}, {0}}}) {
    RecordingRowWriter rows;
    RecordingControls controls;
    JobBoard board(rows, controls);
    std::set<int> started;
    std::mutex mutex;
    JobWorkers workers;
    workers.update = [&](Job& job) {
      std::lock_guard lock(mutex);
      started.insert(job.row());
      job.Finish(texts::kTextSuccess);
    };
    RefusingLauncher launcher(c.refused);
    const std::vector<CheckedRow> rows_in = {{0, "127.0.0.2"},
                                             {1, "127.0.0.3"}};
    StartJobs(board, rows_in, workers, launcher);
    board.slots().WaitForWorkers(100, 1000);

    EXPECT_EQ(started, c.started);
    for (int row : c.refused) {
      EXPECT_EQ(rows.LastTextOf(row), "Failed, FW Update Aborted.");
      EXPECT_EQ(rows.OutcomeOf(row), JobOutcome::kFailed);
      EXPECT_FALSE(board.slots().IsBusy(row));
    }
    // Even when every launch fails, no slot stays claimed and the controls are enabled once.
    EXPECT_FALSE(board.slots().AnyBusy());
    EXPECT_EQ(controls.enabled(), 1);
  }
}

TEST_F(JobModel, TheUsbProbeChoosesTheRecoveryWorkerForUsbRowsOnly) {
  // ("usb" in any other case is no address at all: DeviceAddress.)
  struct Case {
    link::DeviceAddress address;
    UsbState probe_result;
    bool recovery;
    int probes;
  };
  // Only the USB row is probed, once per start; kRecovery picks usb_recovery, every other probe
  // state picks update, and a network row uses update without a probe.
  const Case cases[] = {{"USB", UsbState::kRecovery, true, 1},
                        {"USB", UsbState::kReady, false, 1},
                        {"USB", UsbState::kBusy, false, 1},
                        {"USB", UsbState::kNoAnswer, false, 1},
                        {"127.0.0.2", UsbState::kRecovery, false, 0}};
  for (const Case& c : cases) {
    std::atomic<int> update_runs{0}, recovery_runs{0};
    int probes = 0;
    JobWorkers workers;
    workers.update = [&](Job&) { ++update_runs; };
    workers.usb_recovery = [&](Job&) { ++recovery_runs; };
    workers.query_usb_status = [&] {
      ++probes;
      return c.probe_result;
    };
    const std::vector<CheckedRow> rows = {{0, c.address}};
    StartJobs(board_, rows, workers);
    board_.slots().WaitForWorkers(100, 1000);
    EXPECT_EQ(recovery_runs.load(), c.recovery ? 1 : 0) << c.address.text();
    EXPECT_EQ(update_runs.load(), c.recovery ? 0 : 1) << c.address.text();
    EXPECT_EQ(probes, c.probes) << c.address.text();
  }
}

TEST_F(JobModel, TheWorkerGetsTheRowsAddressAsItWasWritten) {
  StartLog log;
  JobWorkers workers;
  workers.update = [&](Job& job) { log.Add(job); };
  const std::vector<CheckedRow> rows = {{3, "123.023.123.123"}};
  StartJobs(board_, rows, workers);
  board_.slots().WaitForWorkers(100, 1000);
  ASSERT_EQ(log.Starts().size(), 1u);
  // The leading zero in "023" survives, so the worker gets the row's text unchanged.
  EXPECT_EQ(log.Starts()[0].address, "123.023.123.123");
  EXPECT_FALSE(board_.slots().IsBusy(3));  // freed though the worker forgot
}

TEST_F(JobModel, FreeingTheSlotBeforeTheFinalTextActsOnce) {
  // Built directly rather than by StartJobs, so the test claims slot 4 itself.
  Job job(board_, 4, "127.0.0.2");
  ASSERT_TRUE(board_.slots().TryClaim(4));
  job.FreeSlot();
  EXPECT_FALSE(board_.slots().IsBusy(4));
  EXPECT_EQ(controls_.enabled(), 1);
  ASSERT_TRUE(board_.slots().TryClaim(4));  // a new job of the row
  // After the slot was freed and claimed again by a new job, Finish writes the final text and
  // outcome but leaves the new job's claim in place; the controls stay at one enabling.
  job.Finish(texts::kTextSuccess);
  EXPECT_TRUE(board_.slots().IsBusy(4));
  EXPECT_EQ(rows_.LastTextOf(4), "Success.");
  EXPECT_EQ(rows_.OutcomeOf(4), JobOutcome::kSucceeded);
}

TEST_F(JobModel, ARowStartedAgainWaitsForItsOldWorkerToWriteItsLastText) {
  JobWorkers old_job;
  old_job.update = [](Job& job) {
    // The slot is free while the old worker still sleeps 3000 ms, so the second StartJobs can
    // claim row 0 before the old job's "Success." is written.
    job.FreeSlot();  // as the restart check does before the final text
    Clock::Sleep(3000);
    job.Finish(texts::kTextSuccess);
  };
  JobWorkers new_job;
  new_job.update = [](Job& job) { job.WriteString(texts::kTextChecking); };
  const std::vector<CheckedRow> rows = {{0, "127.0.0.2"}};
  StartJobs(board_, rows, old_job);
  StartJobs(board_, rows, new_job);
  board_.slots().WaitForWorkers(100, 1000);
  // The new job's cleared text and "Checking..." come only after the old worker's final text, so
  // the restart waited for it.
  EXPECT_EQ(rows_.TextsOf(0),
            (std::vector<std::string>{"", "Success.", "", "Checking..."}));
}

TEST(SlotTable, ClaimsOnlyIdleSlotsWithinTheTable) {
  SlotTable slots;
  // Negative rows and kSlotCount itself are out of range; a second claim of a busy slot fails, and
  // releasing an out-of-range row does nothing.
  EXPECT_FALSE(slots.TryClaim(-1));
  EXPECT_FALSE(slots.TryClaim(kSlotCount));
  EXPECT_FALSE(slots.AnyBusy());
  EXPECT_TRUE(slots.TryClaim(kSlotCount - 1));
  EXPECT_TRUE(slots.AnyBusy());
  EXPECT_FALSE(slots.TryClaim(kSlotCount - 1));
  slots.Release(kSlotCount - 1);
  slots.Release(kSlotCount);  // ignored
  EXPECT_FALSE(slots.AnyBusy());
}

TEST(SlotTable, AWorkerThatDoesNotEndIsLeftRunningAfterTheWaits) {
  Clock::SetScale(1000.0);
  SlotTable slots;
  auto release = std::make_shared<std::atomic<bool>>(false);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  slots.AttachThread(0, std::thread([release, ended] {
                       while (!release->load()) Clock::Sleep(10);
                       ended->store(true);
                     }),
                     ended);
  auto quick_end = std::make_shared<std::atomic<bool>>(true);
  slots.AttachThread(1, std::thread([] {}), quick_end);
  // The first thread loops until released while the second ends at once, so one worker is still
  // running when the waits give up; both slots drop their thread either way.
  EXPECT_EQ(slots.WaitForWorkers(3, 1000), 1);
  EXPECT_FALSE(slots.HasThread(0));
  EXPECT_FALSE(slots.HasThread(1));
  release->store(true);
  while (!ended->load()) Clock::Sleep(10);
  Clock::SetScale(1.0);
}

}  // namespace
}  // namespace refloq::update

// A start's limits and a stop request: at most N jobs at once, no start
// after N failures, and a stop that starts nothing more and tells the
// jobs already sending their image apart from the ones still to stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

#include "platform/clock.h"
#include "tests/update/recording_host.h"
#include "texts/string_ids.h"
#include "update/job_board.h"
#include "update/job_starter.h"

namespace refloq::update {
namespace {

using platform::Clock;
using testing::RecordingControls;
using testing::RecordingRowWriter;

class JobLimits : public ::testing::Test {
 protected:
  void SetUp() override { Clock::SetScale(100.0); }
  void TearDown() override {
    board_.slots().WaitForWorkers(100, 1000);
    Clock::SetScale(1.0);
  }

  std::vector<CheckedRow> Rows(int count) const {
    std::vector<CheckedRow> rows;
    for (int i = 0; i < count; ++i) {
      rows.push_back(
          {i, *link::DeviceAddress::Parse("127.0.0." + std::to_string(2 + i))});
    }
    return rows;
  }

  // The rows whose jobs began, from the workers' threads.
  void NoteStart(const Job& job) {
    std::lock_guard lock(started_mutex_);
    started_.insert(job.row());
  }
  std::set<int> Started() {
    std::lock_guard lock(started_mutex_);
    return started_;
  }

  RecordingRowWriter rows_;
  RecordingControls controls_;
  JobBoard board_{rows_, controls_};
  std::mutex started_mutex_;
  std::set<int> started_;
};

TEST_F(JobLimits, NoMoreThanMaxParallelJobsRunAtOnce) {
  const struct {
    int max_parallel;
    int expected_peak;
  } cases[] = {{2, 2}, {1, 1}};
  for (const auto& c : cases) {
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    JobWorkers workers;
    workers.update = [&](Job& job) {
      const int now = ++running;
      int seen = peak.load();
      while (now > seen && !peak.compare_exchange_weak(seen, now)) {
      }
      // Longer than several start pauses, so that without the limit
      // every job would overlap.
      Clock::Sleep(4000);
      --running;
      job.Finish(texts::kTextSuccess);
    };
    StartLimits limits;
    limits.max_parallel = c.max_parallel;
    const auto rows = Rows(5);
    StartJobs(board_, rows, workers, DefaultThreadLauncher(), limits);
    board_.slots().WaitForWorkers(100, 1000);
    EXPECT_EQ(peak.load(), c.expected_peak) << c.max_parallel;
    for (const CheckedRow& row : rows) {
      EXPECT_EQ(rows_.LastReportOf(row.index).outcome, JobOutcome::kSucceeded);
    }
  }
}

TEST_F(JobLimits, NoJobStartsOnceMaxFailuresJobsHaveFailed) {
  // One job at a time, so that each failure is in before the next start.
  JobWorkers workers;
  workers.update = [&](Job& job) {
    NoteStart(job);
    // Rows 1 and 4 fail; a refusal by the downgrade guard is no failure.
    const int end = job.row() == 1 || job.row() == 4 ? texts::kTextUpdateFailed
                    : job.row() == 0 ? texts::kTextCannotDowngrade
                                     : texts::kTextSuccess;
    job.Finish(end);
  };
  StartLimits limits;
  limits.max_parallel = 1;
  limits.max_failures = 1;
  StartJobs(board_, Rows(6), workers, DefaultThreadLauncher(), limits);
  board_.slots().WaitForWorkers(100, 1000);
  EXPECT_EQ(Started(), (std::set<int>{0, 1}));
  EXPECT_EQ(rows_.OutcomeOf(0), JobOutcome::kRefused);
  EXPECT_EQ(rows_.OutcomeOf(1), JobOutcome::kFailed);
  for (int row = 2; row < 6; ++row) {
    EXPECT_EQ(rows_.TextsOf(row),
              std::vector<std::string>{"Not Started, FW Update Aborted."});
    EXPECT_EQ(rows_.OutcomeOf(row), JobOutcome::kNotStarted);
  }
  EXPECT_EQ(controls_.enabled(), 1);
}

TEST_F(JobLimits, NoJobStartsAfterTheDeadlineAndRunningJobsGoToTheirEnd) {
  // One job at a time; the first runs past the deadline, which falls
  // between the first start and the second: only the first job runs, and
  // it ends as it would have.  A gentle scale leaves the first start 90 ms
  // of real time before the deadline, however loaded the host.
  Clock::SetScale(10.0);
  JobWorkers workers;
  workers.update = [&](Job& job) {
    NoteStart(job);
    Clock::Sleep(3000);
    job.Finish(texts::kTextSuccess);
  };
  StartLimits limits;
  limits.max_parallel = 1;
  limits.deadline_start = Clock::TickCount();
  limits.deadline_ms = 900;  // before the start pause of 1000 ends
  StartJobs(board_, Rows(3), workers, DefaultThreadLauncher(), limits);
  board_.slots().WaitForWorkers(100, 1000);
  EXPECT_EQ(Started(), (std::set<int>{0}));
  EXPECT_EQ(rows_.OutcomeOf(0), JobOutcome::kSucceeded);
  for (int row = 1; row < 3; ++row) {
    EXPECT_EQ(rows_.OutcomeOf(row), JobOutcome::kNotStarted) << row;
  }
}

TEST_F(JobLimits, AfterAStopNothingStartsAndOnlyJobsSendingTheirImageGoOn) {
  // A job that has committed to its image runs on; one that has not yet is
  // told to stop at its next safe point, and its commit is refused.
  EXPECT_TRUE(board_.CommitToImage(0, "127.0.0.2"));
  EXPECT_EQ(board_.RequestStop(),
            std::vector<link::DeviceAddress>{"127.0.0.2"});
  EXPECT_TRUE(board_.StopRequested());
  EXPECT_FALSE(board_.StopRequestedFor(0));
  EXPECT_TRUE(board_.StopRequestedFor(1));
  EXPECT_FALSE(board_.CommitToImage(1, "127.0.0.3"));
  EXPECT_TRUE(board_.CommitToImage(0, "127.0.0.2")) << "already under way";
  board_.JobEnded(0);
  EXPECT_TRUE(board_.RequestStop().empty());

  std::atomic<int> ran{0};
  JobWorkers workers;
  workers.update = [&](Job& job) {
    ++ran;
    job.Finish(texts::kTextSuccess);
  };
  StartJobs(board_, Rows(3), workers);
  EXPECT_EQ(ran.load(), 0);
  for (int row = 0; row < 3; ++row) {
    EXPECT_EQ(rows_.OutcomeOf(row), JobOutcome::kNotStarted) << row;
  }
  EXPECT_EQ(controls_.enabled(), 1);
}

}  // namespace
}  // namespace refloq::update

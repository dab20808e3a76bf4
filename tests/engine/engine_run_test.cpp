// The engine's update runs against simulated scanners, as a front end
// sees them: the events of each row in order (began, reports, ended),
// the outcome and the cause of each kind of scanner, a stop that leaves
// rows without a job, and two engines with their own contexts (step sink,
// scanner port, USB driver, service layer) side by side.
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/scanner_state.h"
#include "sim/fleet.h"
#include "sim/usb_front_end.h"
#include "tests/sim/support/simulated_fleet.h"
#include "tests/update/support/scripted_service_control.h"
#include "texts/string_ids.h"

namespace refloq::engine::testing {
namespace {

using sim::testing::FleetAddress;
using sim::testing::FleetPort;
using sim::testing::UpdatableScanner;
// Simulated scanners on 127.0.0.2, .3, ..., the process's link pointed at
// them unless FleetPort::kOwn leaves them to an engine's context.
using Fleet = sim::testing::SimulatedFleet;

// Every event, by row, in the order it came.
class EventLog final : public RunListener {
 public:
  enum class Kind { kStarted, kReported, kEnded };
  struct Entry {
    Kind kind;
    link::DeviceAddress address;
    JobReport report;
    std::optional<JobEndedEvent> ended;
  };

  void OnJobStarted(const JobStartedEvent& event) override {
    Add(event.row, {Kind::kStarted, event.address, {}, std::nullopt});
  }
  void OnJobReported(const JobReportedEvent& event) override {
    Add(event.row, {Kind::kReported, event.address, event.report, {}});
  }
  void OnJobEnded(const JobEndedEvent& event) override {
    Add(event.row, {Kind::kEnded, event.address, {}, event});
  }

  std::vector<Entry> Of(int row) const {
    std::lock_guard lock(mutex_);
    const auto it = rows_.find(row);
    return it == rows_.end() ? std::vector<Entry>{} : it->second;
  }
  std::optional<JobEndedEvent> EndOf(int row) const {
    for (const Entry& entry : Of(row)) {
      if (entry.ended) return entry.ended;
    }
    return std::nullopt;
  }
  std::size_t RowCount() const {
    std::lock_guard lock(mutex_);
    return rows_.size();
  }

 private:
  void Add(int row, Entry entry) {
    std::lock_guard lock(mutex_);
    rows_[row].push_back(std::move(entry));
  }
  mutable std::mutex mutex_;
  std::map<int, std::vector<Entry>> rows_;
};

// The step lines one engine's jobs wrote, by address.
class StepLines final : public StepSink {
 public:
  void Step(const link::DeviceAddress& address, int,
            std::string_view) override {
    std::lock_guard lock(mutex_);
    ++lines_[address];
  }
  std::map<link::DeviceAddress, int> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::map<link::DeviceAddress, int> lines_;
};

const std::vector<std::uint8_t>& TestImage() {
  static const std::vector<std::uint8_t> image(64 * 1024, 0x5A);
  return image;
}

RunRequest RequestFor(int first, int count) {
  RunRequest request;
  for (int i = 0; i < count; ++i) {
    request.scanners.push_back(
        {i, *link::DeviceAddress::Parse(FleetAddress(first + i))});
  }
  request.image = {TestImage(), nullptr};
  return request;
}

void RunToEnd(Engine& engine, const RunRequest& request) {
  engine.RunUpdate(request);
  engine.WaitUntilIdle();
  engine.Close();
}

TEST(EngineRun, EachRowBeginsReportsAndEndsInOrderWithItsOutcome) {
  std::vector<sim::ScannerSetup> setups = {
      UpdatableScanner(0), UpdatableScanner(1), UpdatableScanner(2),
      UpdatableScanner(3), UpdatableScanner(4)};
  setups[1].timeline->image_reply_error = 0x7001;  // fails at the image
  setups[2].state.status.bSleep = 1;               // wakes after a while
  setups[2].timeline->wake_after_ms = 3000;
  setups[3].refuse_connections = true;       // nobody listens
  setups[4].faults.push_back(sim::Fault{});  // accepts, never answers
  Fleet fleet(setups);
  EventLog log;
  Engine engine({});
  engine.Subscribe(log);
  RunToEnd(engine, RequestFor(0, 5));

  struct Expected {
    JobOutcome outcome;
    int text_id;
    std::optional<link::LinkCause> cause;
  };
  const Expected expected[] = {
      {JobOutcome::kSucceeded, texts::kTextSuccess, std::nullopt},
      {JobOutcome::kFailed, 0, std::nullopt},  // the scanner said no
      {JobOutcome::kSucceeded, texts::kTextSuccess, std::nullopt},
      {JobOutcome::kFailed, 0, link::LinkCause::kRefused},
      {JobOutcome::kFailed, 0, link::LinkCause::kTimedOut},
  };
  ASSERT_EQ(log.RowCount(), 5u);
  for (int row = 0; row < 5; ++row) {
    SCOPED_TRACE(row);
    const auto entries = log.Of(row);
    ASSERT_GE(entries.size(), 3u);
    // The starter clears the row, then the job begins and reports, and
    // its final report comes with its end, last.
    EXPECT_EQ(entries[0].kind, EventLog::Kind::kReported);
    EXPECT_TRUE(entries[0].report.is_cleared());
    EXPECT_EQ(entries[1].kind, EventLog::Kind::kStarted);
    EXPECT_EQ(entries.back().kind, EventLog::Kind::kEnded);
    const auto& final_report = entries[entries.size() - 2];
    EXPECT_EQ(final_report.kind, EventLog::Kind::kReported);
    EXPECT_TRUE(final_report.report.is_final());
    for (std::size_t i = 2; i + 2 < entries.size(); ++i) {
      EXPECT_EQ(entries[i].kind, EventLog::Kind::kReported);
      EXPECT_FALSE(entries[i].report.is_final());
    }
    for (const auto& entry : entries) {
      EXPECT_EQ(entry.address.Text(), FleetAddress(row));
    }
    const JobEndedEvent& ended = *entries.back().ended;
    EXPECT_TRUE(ended.had_job);
    EXPECT_EQ(ended.outcome, expected[row].outcome);
    EXPECT_EQ(ended.cause, expected[row].cause);
    if (expected[row].text_id != 0) {
      EXPECT_EQ(ended.text_id, expected[row].text_id);
    }
  }
  EXPECT_EQ(fleet.engine(0).State().images.size(), 1u);
  EXPECT_EQ(fleet.engine(2).State().images.size(), 1u);
}

TEST(EngineRun, AStopBeforeTheRunLeavesEveryRowEndedWithoutAJob) {
  Fleet fleet({UpdatableScanner(0), UpdatableScanner(1)});
  EventLog log;
  Engine engine({});
  engine.Subscribe(log);
  EXPECT_TRUE(engine.RequestStop().empty());
  RunToEnd(engine, RequestFor(0, 2));
  for (int row = 0; row < 2; ++row) {
    SCOPED_TRACE(row);
    const auto ended = log.EndOf(row);
    ASSERT_TRUE(ended.has_value());
    EXPECT_FALSE(ended->had_job);
    EXPECT_EQ(ended->outcome, JobOutcome::kNotStarted);
    EXPECT_TRUE(fleet.engine(row).State().images.empty());
  }
}

TEST(EngineRun, TwoEnginesKeepTheirOwnJobsEventsAndStepLines) {
  Fleet fleet({UpdatableScanner(0), UpdatableScanner(1)});
  EventLog log_a;
  EventLog log_b;
  auto steps_a = std::make_shared<StepLines>();
  auto steps_b = std::make_shared<StepLines>();
  EngineContext context_a;
  context_a.steps = steps_a;
  EngineContext context_b;
  context_b.steps = steps_b;
  Engine a(context_a);
  Engine b(context_b);
  a.Subscribe(log_a);
  b.Subscribe(log_b);
  // Both in slot 0, each of its own engine, at once.
  std::thread other([&b] { RunToEnd(b, RequestFor(1, 1)); });
  RunToEnd(a, RequestFor(0, 1));
  other.join();

  const auto address_a = *link::DeviceAddress::Parse(FleetAddress(0));
  const auto address_b = *link::DeviceAddress::Parse(FleetAddress(1));
  ASSERT_TRUE(log_a.EndOf(0).has_value());
  ASSERT_TRUE(log_b.EndOf(0).has_value());
  EXPECT_EQ(log_a.EndOf(0)->address, address_a);
  EXPECT_EQ(log_b.EndOf(0)->address, address_b);
  EXPECT_EQ(log_a.EndOf(0)->outcome, JobOutcome::kSucceeded);
  EXPECT_EQ(log_b.EndOf(0)->outcome, JobOutcome::kSucceeded);
  const auto lines_a = steps_a->Lines();
  const auto lines_b = steps_b->Lines();
  EXPECT_GT(lines_a.count(address_a), 0u);
  EXPECT_EQ(lines_a.count(address_b), 0u);
  EXPECT_GT(lines_b.count(address_b), 0u);
  EXPECT_EQ(lines_b.count(address_a), 0u);
}

// Each engine reaches only the scanners of its own context: two fleets on
// ports of their own (neither is the process's), a USB scanner behind one
// engine's driver and none behind the other's, and the still-image
// service stopped and put back through each engine's own service layer.
TEST(EngineRun, TwoEnginesReachTheirScannersThroughTheirOwnSeams) {
  Fleet fleet_a({UpdatableScanner(0)}, 50.0, FleetPort::kOwn);
  Fleet fleet_b({UpdatableScanner(1)}, 50.0, FleetPort::kOwn);
  sim::DeviceEngine usb_scanner;
  sim::UsbFrontEnd usb_a;
  usb_a.Attach(0, &usb_scanner);
  sim::UsbFrontEnd usb_b;  // nothing plugged in
  update::testing::ScriptedServiceControl service_a({});
  update::testing::ScriptedServiceControl service_b({});
  platform::HeldServiceStartMemory memory_a;
  platform::HeldServiceStartMemory memory_b;

  EngineContext context_a;
  context_a.seams = {&usb_a, &service_a, &memory_a, fleet_a.port()};
  EngineContext context_b;
  context_b.seams = {&usb_b, &service_b, &memory_b, fleet_b.port()};
  Engine a(context_a);
  Engine b(context_b);
  {
    const auto scope = a.OnThisThread();
    EXPECT_TRUE(ReadStatus(link::DeviceAddress::Usb()).answered);
  }
  {
    const auto scope = b.OnThisThread();
    EXPECT_FALSE(ReadStatus(link::DeviceAddress::Usb()).answered);
  }

  EventLog log_a;
  EventLog log_b;
  a.Subscribe(log_a);
  b.Subscribe(log_b);
  RunRequest usb_and_b = RequestFor(1, 1);
  usb_and_b.scanners.insert(usb_and_b.scanners.begin(),
                            {0, link::DeviceAddress::Usb()});
  usb_and_b.scanners[1].row = 1;
  std::thread other([&] { RunToEnd(b, usb_and_b); });
  RunToEnd(a, RequestFor(0, 1));
  other.join();

  ASSERT_TRUE(log_a.EndOf(0).has_value());
  EXPECT_EQ(log_a.EndOf(0)->outcome, JobOutcome::kSucceeded);
  ASSERT_TRUE(log_b.EndOf(0).has_value());
  EXPECT_EQ(log_b.EndOf(0)->outcome, JobOutcome::kFailed);
  EXPECT_EQ(log_b.EndOf(0)->cause, link::LinkCause::kNoDevice);
  ASSERT_TRUE(log_b.EndOf(1).has_value());
  EXPECT_EQ(log_b.EndOf(1)->outcome, JobOutcome::kSucceeded);
  EXPECT_EQ(fleet_a.engine(0).State().images.size(), 1u);
  EXPECT_EQ(fleet_b.engine(0).State().images.size(), 1u);
  // Only b ran a USB job: its layer stopped the service and put its start
  // type back; a's was never opened.
  EXPECT_GT(service_b.calls().stop_controls, 0);
  EXPECT_GT(service_b.calls().starts, 0);
  EXPECT_EQ(service_b.state(), platform::kServiceRunning);
  EXPECT_TRUE(service_a.calls().manager_access.empty());
  EXPECT_FALSE(memory_b.Recall().has_value());
}

}  // namespace
}  // namespace refloq::engine::testing

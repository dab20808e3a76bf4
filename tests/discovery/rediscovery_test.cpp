// Rediscovery by the UUID text read before an update, against simulated
// scanners inside a private network namespace.
#include "discovery/rediscovery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "discovery/probe_template.h"
#include "link/trace.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "protocol/command_catalogue.h"
#include "protocol/device_status.h"
#include "sim/fault.h"
#include "sim/wsd_messages.h"
#include "tests/discovery/support/probe_flood.h"
#include "tests/discovery/support/sim_fleet.h"
#include "tests/discovery/support/time_scale.h"

namespace refloq::discovery {
namespace {

using testing::ProbeFlood;
using testing::Prompt;
using testing::ScopedTimeScale;
using testing::SimFleet;

constexpr std::string_view kUuid = "{1234ABCD-0000-0000-0000-000000000001}";

class TraceLines {
 public:
  std::vector<std::string> Lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
  const link::ScopedTraceObserver observer_{[this](std::string_view line) {
    std::lock_guard lock(mutex_);
    lines_.emplace_back(line);
  }};
};

void SetUuid(SimFleet& fleet, std::size_t i, std::string_view uuid) {
  fleet[i].engine->UpdateState(
      [uuid](sim::ScannerState& s) { s.uuid_text = std::string(uuid); });
}

// Readiness queries (FIRMWARE_TRANSFER) a scanner received.
int ReadinessQueries(SimFleet& fleet, std::size_t i) {
  return fleet.BlocksReceived(i, protocol::FIRMWARE_TRANSFER);
}

TEST(RediscoveryTest, FindsTheBracedIdReadyAndTracesIt) {
  ScopedTimeScale scale(testing::kFindScale);
  SimFleet fleet(2, Prompt());
  SetUuid(fleet, 1, kUuid);
  TraceLines trace;
  const auto found = RediscoverDevice(kUuid);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->text(), "127.0.0.3");
  const auto lines = trace.Lines();
  const std::vector<std::string> tail = {
      "==>Search UUID is", std::string(kUuid), "==>Search IP is", "127.0.0.3",
      "==>connected IP and get status success "};
  ASSERT_GE(lines.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()), tail);
}

TEST(RediscoveryTest, OnlyTheExactBracedIdMatches) {
  ScopedTimeScale scale(testing::kMissScale);
  SimFleet fleet(1, Prompt());
  SetUuid(fleet, 0, kUuid);
  for (const std::string_view wanted :
       {"{1234abcd-0000-0000-0000-000000000001}",
        "1234ABCD-0000-0000-0000-000000000001",
        "{1234ABCD-0000-0000-0000-000000000002}"}) {
    SCOPED_TRACE(wanted);
    const auto found = RediscoverDevice(wanted);
    ASSERT_FALSE(found);
    EXPECT_EQ(found.cause(), SearchCause::kNothingFound);
  }
  // The readiness query was never sent.
  EXPECT_TRUE(fleet[0].engine->Record().empty());
}

TEST(RediscoveryTest, ScannerStillUpdatingIsNotYetFound) {
  // Found in no cycle, yet its answer must arrive in every one.
  ScopedTimeScale scale(testing::kFindScale);
  SimFleet fleet(1, Prompt());
  SetUuid(fleet, 0, kUuid);
  fleet[0].engine->UpdateState([](sim::ScannerState& s) {
    s.status.wFWInfo = protocol::SCANNER_STATUS_UPDATING;
  });
  EXPECT_FALSE(RediscoverDevice(kUuid));
  // Every cycle asked it once: FIRMWARE_TRANSFER 32, type 18, length 0.
  const auto record = fleet[0].engine->Record();
  EXPECT_EQ(record.size(), 15u);
}

TEST(RediscoveryTest, ScannerReadyInALaterCycleIsFound) {
  ScopedTimeScale scale(testing::kFindScale);
  SimFleet fleet(1, Prompt());
  SetUuid(fleet, 0, kUuid);
  std::atomic<int> queries{0};
  fleet[0].engine->SetHandler(
      protocol::FIRMWARE_TRANSFER,
      [&queries](sim::ScannerState& state, const sim::Request&) {
        state.status.wFWInfo = ++queries < 3 ? protocol::SCANNER_STATUS_UPDATING
                                             : protocol::SCANNER_STATUS_READY;
        return sim::Response{};
      });
  EXPECT_TRUE(RediscoverDevice(kUuid));
  EXPECT_EQ(queries.load(), 3);
  EXPECT_EQ(fleet.responder.Probes().size(), 3u);
}

TEST(RediscoveryTest, MissingTemplateFailsWithItsCause) {
  ScopedTimeScale scale(testing::kFindScale);
  SimFleet fleet(1, Prompt());
  SetUuid(fleet, 0, kUuid);
  const platform::ScopedBinaryResource missing(
      platform::kProbeTemplateResourceId, {});
  const auto found = RediscoverDevice(kUuid);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.cause(), SearchCause::kNoProbeTemplate);
  EXPECT_TRUE(fleet.responder.Probes().empty());
}

// Update jobs rediscover their scanners at the same time, beside a search
// of the window: each finds its own.
TEST(RediscoveryTest, ConcurrentRediscoveriesEachFindTheirScanner) {
  ScopedTimeScale scale(testing::kFindScale);
  constexpr int kJobs = 6;
  SimFleet fleet(kJobs, sim::WsdBehaviour{});
  std::vector<std::string> uuids;
  for (int i = 0; i < kJobs; ++i) {
    uuids.push_back(
        fleet[static_cast<std::size_t>(i)].engine->State().uuid_text);
  }
  std::vector<int> results(kJobs, -1);
  std::vector<std::thread> jobs;
  for (int i = 0; i < kJobs; ++i) {
    jobs.emplace_back([&, i] {
      results[static_cast<std::size_t>(i)] =
          RediscoverDevice(uuids[static_cast<std::size_t>(i)]).ok();
    });
  }
  for (auto& job : jobs) job.join();
  EXPECT_EQ(results, std::vector<int>(kJobs, 1));
}

// Only a network address is a candidate: "USB" in XAddrs names no scanner
// to ask, and the USB device is never queried.
TEST(RediscoveryTest, UsbInTheAnswerIsNoCandidate) {
  ScopedTimeScale scale(testing::kMissScale);
  sim::WsdBehaviour silent = Prompt();
  silent.silent = true;
  SimFleet fleet(1, silent);
  ProbeFlood flood(
      {{"", "0", std::string(sim::Unbraced(kUuid)), "USB", "QLM-8800Z"}}, 50);
  TraceLines trace;
  const auto found = RediscoverDevice(kUuid, {"", 3000});
  ASSERT_FALSE(found);
  EXPECT_EQ(found.cause(), SearchCause::kNothingFound);
  const auto lines = trace.Lines();
  EXPECT_NE(std::ranges::find(lines, "USB"), lines.end())
      << "the answer was read";
  EXPECT_EQ(std::ranges::find(lines, "==>connected IP and get status success "),
            lines.end());
}

// A stream of answers naming the wanted scanner at an address that answers
// its readiness query slowly cannot hold the rediscovery: each cycle asks
// the address once and ends within its bound, the queries counted in it,
// and no cycle starts after the caller's limit, while the stream goes on.
TEST(RediscoveryTest, AStreamOfAnswersCannotHoldItBeyondItsLimit) {
  ScopedTimeScale scale(testing::kFindScale);
  sim::WsdBehaviour silent = Prompt();
  silent.silent = true;
  SimFleet fleet(1, silent);
  sim::Fault slow;
  slow.command = protocol::FIRMWARE_TRANSFER;
  slow.action = sim::FaultAction::kStall;
  slow.stall_ms = 400;
  fleet[0].engine->AddFault(slow);
  fleet[0].engine->UpdateState([](sim::ScannerState& s) {
    s.status.wFWInfo = protocol::SCANNER_STATUS_UPDATING;
  });
  ProbeFlood flood(
      {{"", "0", std::string(sim::Unbraced(kUuid)), "127.0.0.2", "QLM-8800Z"}},
      20);
  constexpr std::uint32_t kLimitMs = 12000;
  const std::uint32_t start = platform::Clock::TickCount();
  const auto found = RediscoverDevice(kUuid, {"", kLimitMs});
  const std::uint32_t took = platform::Clock::TickCount() - start;
  const int sent_at_end = flood.Sent();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.cause(), SearchCause::kNothingFound);
  // Every cycle began before the limit, and each asked the scanner once.
  const int cycles = flood.Probes();
  EXPECT_GE(cycles, 2) << "a cycle ends 5 s after its probe";
  EXPECT_LE(cycles, static_cast<int>(kLimitMs / kMinListenMs) + 1);
  EXPECT_GE(ReadinessQueries(fleet, 0), 1);
  EXPECT_LE(ReadinessQueries(fleet, 0), cycles);
  // Past the limit by no more than the query that was running.
  EXPECT_GE(took, kLimitMs);
  EXPECT_TRUE(testing::WaitFor([&] { return flood.Sent() > sent_at_end; }))
      << "the stream outlasted the rediscovery";
}

}  // namespace
}  // namespace refloq::discovery

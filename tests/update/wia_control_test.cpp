/*
 * Table-driven tests of StillImageServiceControl over a scripted service layer,
 * ScriptedServiceControl, which records every call it receives. Each Case names a script, an
 * operation and the expected outcome. FollowsTheService runs the operation with the clock sped up
 * a thousand times, captures stdout and times the call. It then checks the final state and start
 * type, the call counts, the printed text, the elapsed window, and that no handle is left open.
 * Further tests cover handle reuse and rights, closing handles after a failed status read, the
 * start type kept at a stop and restored at a start (in memory, through PutBackStillImageService,
 * and in a file), and the least pause between status polls.
 */
#include "update/wia_control.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "link/device_address.h"
#include "platform/clock.h"
#include "platform/machine_lock.h"
#include "platform/service_control.h"
#include "platform/service_start_memory.h"
#include "tests/update/support/scripted_service_control.h"
#include "update/scanner_lock.h"

namespace refloq::update {
namespace {

using platform::Clock;
using platform::ServiceError;
using testing::kForever;
using testing::ScriptedServiceControl;
using testing::ServiceScript;

// Short aliases for the platform's state and start-type constants keep each row of the case table
// on a few lines.
constexpr std::uint32_t kRunning = platform::kServiceRunning;
constexpr std::uint32_t kStopped = platform::kServiceStopped;
constexpr std::uint32_t kStartPending = platform::kServiceStartPending;
constexpr std::uint32_t kStopPending = platform::kServiceStopPending;
constexpr std::uint32_t kAuto = platform::kServiceAutoStart;
constexpr std::uint32_t kDemand = platform::kServiceDemandStart;
constexpr std::uint32_t kDisabled = platform::kServiceDisabled;

// Selects the call sequence RunOperation performs on a fresh StillImageServiceControl.
enum class Operation {
  kStopWia,
  kStartWia,
  // A new instance whose first call is IsWIARunning, then StopWIA.
  kIsRunningThenStopWia,
  // The USB job's sequence: StopWIA, and once more if the service runs.
  kJobStop,
};

// Being negative, this cannot clash with a real count; FollowsTheService turns it into a "more
// than one" check instead of an equality.
constexpr int kResent = -1;  // the stop control went out on several rounds
// A state or start_type left at this value is not compared, so a case only states what it cares
// about.
constexpr std::uint32_t kAny = 0;

struct Case {
  const char* name;
  ServiceScript script;
  Operation operation;
  bool result;
  // Left at kAny in cases such as StopPendingServiceIsLeftAlone, where the final state is not
  // asserted.
  std::uint32_t state = kAny;  // afterwards
  std::uint32_t start_type = kAny;
  int stop_controls = 0;
  // Every start type the control wrote, in order; an empty list means the configuration was never
  // changed.
  std::vector<std::uint32_t> start_types_set = {};
  int starts = 0;
  // The exact stdout expected. For example, a config query failing with kInvalidHandle must print
  // "QueryServiceConfig failed (6)\n".
  std::string printed = "";
  // Scaled milliseconds the call took at least, and less than.
  std::uint32_t min_elapsed_ms = 0;
  // Bounds on Clock::TickCount differences, in scaled milliseconds; cases that wait out a limit
  // raise the minimum to that limit and the maximum to 600000.
  std::uint32_t max_elapsed_ms = 30000;
};

// Lets gtest show a failing case by its name rather than as raw bytes.
std::ostream& operator<<(std::ostream& out, const Case& c) {
  return out << c.name;
}

// Returns the combined result. In kIsRunningThenStopWia, && skips StopWIA when the service is not
// running. In kJobStop, a failed first stop ends the sequence; after a successful one, a service
// reported running (for example one that was start pending and came up) gets a second StopWIA,
// whose result decides.
bool RunOperation(Operation operation, StillImageServiceControl& wia) {
  switch (operation) {
    case Operation::kStopWia:
      return wia.StopWIA();
    case Operation::kStartWia:
      return wia.StartWIA();
    case Operation::kIsRunningThenStopWia:
      return wia.IsWIARunning() && wia.StopWIA();
    case Operation::kJobStop:
      if (!wia.StopWIA()) return false;
      return !wia.IsWIARunning() || wia.StopWIA();
  }
  // Reached only if operation holds a value outside the listed enumerators.
  return false;
}

// Several rows pin down subtle rules. A pending service gets no stop control, yet StopWIA still
// disables it and succeeds. A stop that hangs or is ignored fails only after kServiceStopLimitMs,
// and a huge wait hint does not stretch that limit. A failing config query comes after the stop,
// so the service ends stopped but keeps kAuto. After IsWIARunning has opened the handles, StopWIA
// stops the service (one control) and then fails with error 5. For a start pending service, the
// job's second stop sends the single stop control.
const Case kCases[] = {
    // StopWIA
    {.name = "RunningServiceStopsAndIsDisabled",
     .script = {.wait_hint = 1000, .stop_reads = 3},
     .operation = Operation::kStopWia,
     .result = true,
     .state = kStopped,
     .start_type = kDisabled,
     .stop_controls = kResent,
     .start_types_set = {kDisabled}},
    {.name = "RunningServiceThatStopsAtOnce",
     .script = {},
     .operation = Operation::kStopWia,
     .result = true,
     .state = kStopped,
     .start_type = kDisabled,
     .stop_controls = 1,
     .start_types_set = {kDisabled}},
    {.name = "StoppedServiceGetsNoStopControl",
     .script = {.state = kStopped, .start_type = kDemand},
     .operation = Operation::kStopWia,
     .result = true,
     .state = kStopped,
     .start_type = kDisabled,
     .start_types_set = {kDisabled}},
    {.name = "StoppedAndDisabledServiceIsNotReconfigured",
     .script = {.state = kStopped, .start_type = kDisabled},
     .operation = Operation::kStopWia,
     .result = true,
     .state = kStopped,
     .start_type = kDisabled},
    {.name = "StartPendingServiceIsLeftAlone",
     .script = {.state = kStartPending,
                .wait_hint = 2000,
                .pending_reads = kForever},
     .operation = Operation::kStopWia,
     .result = true,
     .state = kStartPending,
     .start_type = kDisabled,
     .start_types_set = {kDisabled}},
    {.name = "StopPendingServiceIsLeftAlone",
     .script = {.state = kStopPending, .pending_reads = 4},
     .operation = Operation::kStopWia,
     .result = true,
     .start_type = kDisabled,
     .start_types_set = {kDisabled}},
    {.name = "ServiceHungStoppingFailsAfterSixtySecondsButIsDisabled",
     .script = {.wait_hint = 1000, .stop_reads = kForever},
     .operation = Operation::kStopWia,
     .result = false,
     .state = kStopPending,
     .start_type = kDisabled,
     .stop_controls = kResent,
     .start_types_set = {kDisabled},
     .min_elapsed_ms = kServiceStopLimitMs,
     .max_elapsed_ms = 600000},
    {.name = "ServiceThatKeepsRunningFailsAfterSixtySecondsButIsDisabled",
     .script = {.ignores_stop = true},
     .operation = Operation::kStopWia,
     .result = false,
     .state = kRunning,
     .start_type = kDisabled,
     .stop_controls = kResent,
     .start_types_set = {kDisabled},
     .min_elapsed_ms = kServiceStopLimitMs,
     .max_elapsed_ms = 600000},
    {.name = "HugeWaitHintDoesNotStretchTheStopLimit",
     .script = {.wait_hint = 3600000, .stop_reads = kForever},
     .operation = Operation::kStopWia,
     .result = false,
     .state = kStopPending,
     .start_type = kDisabled,
     .stop_controls = kResent,
     .start_types_set = {kDisabled},
     .min_elapsed_ms = kServiceStopLimitMs,
     .max_elapsed_ms = 600000},
    {.name = "MissingServiceFailsStop",
     .script = {.exists = false},
     .operation = Operation::kStopWia,
     .result = false},
    {.name = "RefusedManagerFailsStop",
     .script = {.manager_error = ServiceError::kAccessDenied},
     .operation = Operation::kStopWia,
     .result = false,
     .state = kRunning,
     .start_type = kAuto},
    {.name = "UnreadableStatusFailsStopWithoutControl",
     .script = {.failing_reads_from = 0},
     .operation = Operation::kStopWia,
     .result = false,
     .state = kRunning,
     .start_type = kAuto},
    {.name = "UnreadableConfigurationFailsStopAfterStopping",
     .script = {.query_config_error = ServiceError::kInvalidHandle},
     .operation = Operation::kStopWia,
     .result = false,
     .state = kStopped,
     .start_type = kAuto,
     .stop_controls = 1,
     .printed = "QueryServiceConfig failed (6)\n"},
    {.name = "RefusedStartTypeChangeFailsStop",
     .script = {.change_config_error = ServiceError::kAccessDenied},
     .operation = Operation::kStopWia,
     .result = false,
     .state = kStopped,
     .start_type = kAuto,
     .stop_controls = 1,
     .start_types_set = {kDisabled}},
    {.name = "NarrowHandlesOfIsWiaRunningCannotReadTheConfiguration",
     .script = {},
     .operation = Operation::kIsRunningThenStopWia,
     .result = false,
     .state = kStopped,
     .start_type = kAuto,
     .stop_controls = 1,
     .printed = "QueryServiceConfig failed (5)\n"},

    // The job's stop sequence
    {.name = "JobStopsAgainAServiceThatWasStartingAtFirst",
     .script = {.state = kStartPending, .pending_reads = 1},
     .operation = Operation::kJobStop,
     .result = true,
     .state = kStopped,
     .start_type = kDisabled,
     .stop_controls = 1,
     .start_types_set = {kDisabled}},
    {.name = "JobStopOfAStoppedServiceStopsOnce",
     .script = {.state = kStopped},
     .operation = Operation::kJobStop,
     .result = true,
     .state = kStopped,
     .start_type = kDisabled,
     .start_types_set = {kDisabled}},

    // StartWIA
    {.name = "RunningAutomaticServiceIsLeftAsItIs",
     .script = {},
     .operation = Operation::kStartWia,
     .result = true,
     .state = kRunning,
     .start_type = kAuto},
    {.name = "StoppedDisabledServiceIsEnabledAndStarted",
     .script = {.state = kStopped,
                .start_type = kDisabled,
                .wait_hint = 500,
                .start_reads = 3},
     .operation = Operation::kStartWia,
     .result = true,
     .state = kRunning,
     .start_type = kAuto,
     .start_types_set = {kAuto},
     .starts = 1},
    {.name = "StartPendingServiceIsAwaitedNotStartedAgain",
     .script = {.state = kStartPending,
                .start_type = kDisabled,
                .wait_hint = 3000,
                .pending_reads = 2},
     .operation = Operation::kStartWia,
     .result = true,
     .state = kRunning,
     .start_type = kAuto,
     .start_types_set = {kAuto}},
    {.name = "StopPendingServiceIsStartedOnceItHasStopped",
     .script = {.state = kStopPending,
                .start_type = kDisabled,
                .wait_hint = 1000,
                .pending_reads = 2},
     .operation = Operation::kStartWia,
     .result = true,
     .state = kRunning,
     .start_type = kAuto,
     .start_types_set = {kAuto},
     .starts = 1},
    {.name = "ServiceThatNeverRunsFailsAfterSixtySeconds",
     .script = {.state = kStopped, .wait_hint = 1000, .start_reads = kForever},
     .operation = Operation::kStartWia,
     .result = false,
     .state = kStartPending,
     .start_type = kAuto,
     .starts = 1,
     .min_elapsed_ms = kServiceStartLimitMs,
     .max_elapsed_ms = 600000},
    {.name = "HugeWaitHintDoesNotStretchTheStartLimit",
     .script = {.state = kStopped,
                .wait_hint = 3600000,
                .start_reads = kForever},
     .operation = Operation::kStartWia,
     .result = false,
     .state = kStartPending,
     .start_type = kAuto,
     .starts = 1,
     .min_elapsed_ms = kServiceStartLimitMs,
     .max_elapsed_ms = 600000},
    {.name = "ServiceThatFallsBackToStoppedFailsStart",
     .script = {.state = kStopped,
                .wait_hint = 1000,
                .start_reads = 2,
                .start_falls_back = true},
     .operation = Operation::kStartWia,
     .result = false,
     .state = kStopped,
     .start_type = kAuto,
     .starts = 1},
    {.name = "RefusedStartFailsStart",
     .script = {.state = kStopped,
                .start_error = ServiceError::kServiceRequestTimeout},
     .operation = Operation::kStartWia,
     .result = false,
     .state = kStopped,
     .start_type = kAuto,
     .starts = 1},
    {.name = "MissingServiceFailsStart",
     .script = {.exists = false},
     .operation = Operation::kStartWia,
     .result = false},
    {.name = "StatusUnreadableAfterStartTypeIsNoSuccess",
     .script = {.state = kStopped,
                .start_type = kDisabled,
                .failing_reads_from = 1},
     .operation = Operation::kStartWia,
     .result = false,
     .state = kStopped,
     .start_type = kAuto,
     .start_types_set = {kAuto}},
    {.name = "StatusLostWhileStartingIsNoSuccess",
     .script = {.state = kStopped, .start_reads = 5, .failing_reads_from = 3},
     .operation = Operation::kStartWia,
     .result = false,
     .start_type = kAuto,
     .starts = 1},
    {.name = "UnreadableConfigurationFailsStartWithoutStarting",
     .script = {.state = kStopped,
                .query_config_error = ServiceError::kAccessDenied},
     .operation = Operation::kStartWia,
     .result = false,
     .state = kStopped,
     .printed = "QueryServiceConfig failed (5)\n"},
};

// A scale of 1000 lets sixty-second limits pass in tens of real milliseconds. The scale is global
// to Clock, so TearDown puts it back to 1.0 for later tests.
class WiaControl : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override { Clock::SetScale(1000.0); }
  void TearDown() override { Clock::SetScale(1.0); }
};

TEST_P(WiaControl, FollowsTheService) {
  const Case& c = GetParam();
  // Declared outside the inner scope, so the scripted state and recorded calls can still be read
  // after wia is destroyed.
  ScriptedServiceControl scm(c.script);
  bool result = false;
  std::uint32_t elapsed = 0;
  std::string printed;
  {
    // The inner scope makes the destructor run before the checks, so handles it closes count
    // towards open_handles() being zero.
    StillImageServiceControl wia(scm);
    ::testing::internal::CaptureStdout();
    // Unsigned subtraction gives the right difference even if the tick counter wraps between the
    // two reads.
    const std::uint32_t start = Clock::TickCount();
    result = RunOperation(c.operation, wia);
    elapsed = Clock::TickCount() - start;
    // Capture ends here, inside the scope, so any output from the destructor is not part of the
    // comparison.
    printed = ::testing::internal::GetCapturedStdout();
  }
  EXPECT_EQ(result, c.result);
  if (c.state != kAny) {
    EXPECT_EQ(scm.state(), c.state);
  }
  if (c.start_type != kAny) {
    EXPECT_EQ(scm.start_type(), c.start_type);
  }
  const auto& calls = scm.calls();
  // kResent rows only require that the stop control was sent on more than one round, since the
  // number of rounds depends on timing.
  if (c.stop_controls == kResent) {
    EXPECT_GT(calls.stop_controls, 1);
  } else {
    EXPECT_EQ(calls.stop_controls, c.stop_controls);
  }
  EXPECT_EQ(calls.start_types_set, c.start_types_set);
  EXPECT_EQ(calls.starts, c.starts);
  EXPECT_EQ(printed, c.printed);
  EXPECT_GE(elapsed, c.min_elapsed_ms);
  EXPECT_LT(elapsed, c.max_elapsed_ms);
  // Every handle opened was closed, at the latest by the destructor.
  EXPECT_EQ(scm.open_handles(), 0u);
}

// Each instance is named after its case, so every name in kCases must be unique and made only of
// letters and digits, as these are.
INSTANTIATE_TEST_SUITE_P(Cases, WiaControl, ::testing::ValuesIn(kCases),
                         [](const auto& param_info) {
                           return std::string(param_info.param.name);
                         });

// Whichever call comes first opens the manager and service once, and later calls reuse those
// handles. StopWIA first uses one access mask and the lowercase name; IsWIARunning first uses
// narrower masks and "STISVC". With StopWIA first, StartWIA then enables and starts the stopped
// service, so IsWIARunning is true. With the narrow handles, the start type cannot be read, so
// nothing starts.
TEST(WiaControlHandles, AreOpenedOnceWithTheRightsOfTheFirstCaller) {
  const struct {
    const char* name;
    bool is_running_first;
    std::uint32_t manager_access;
    const char* service_name;
    std::uint32_t service_access;
  } cases[] = {
      {"StopWIA first", false, 0xF003F, "stisvc", 0xF003F},
      {"IsWIARunning first", true, 0x20000000, "STISVC", 0x36},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh scripted layer for each row, with the service stopped, so the recorded calls belong
    // to this row alone.
    ScriptedServiceControl scm({.state = kStopped});
    {
      StillImageServiceControl wia(scm);
      if (c.is_running_first) {
        EXPECT_FALSE(wia.IsWIARunning());
      }
      ::testing::internal::CaptureStdout();
      // Narrow handles may fail either; what matters is the state after.
      (void)wia.StopWIA();
      (void)wia.StartWIA();
      // Narrow handles cannot read the start type, so nothing starts.
      EXPECT_EQ(wia.IsWIARunning(), !c.is_running_first);
      ::testing::internal::GetCapturedStdout();
      // Exactly the manager and service handles are open however many calls were made; they close
      // only in the destructor, which accounts for closes == 2.
      EXPECT_EQ(scm.open_handles(), 2u);
    }
    const auto& calls = scm.calls();
    EXPECT_EQ(calls.manager_access,
              std::vector<std::uint32_t>{c.manager_access});
    EXPECT_EQ(calls.service_names, std::vector<std::string>{c.service_name});
    EXPECT_EQ(calls.service_access,
              std::vector<std::uint32_t>{c.service_access});
    EXPECT_EQ(calls.closes, 2);
  }
}

// After a failed status read the control closes both handles rather than keeping them.
// IsWIARunning therefore opens a manager again, which gives two recorded manager opens, and closes
// them once more when the read fails.
TEST(WiaControlHandles, FailedStatusReadClosesThemAndTheNextCallReopens) {
  ScriptedServiceControl scm({.failing_reads_from = 0});
  StillImageServiceControl wia(scm);
  platform::ServiceStatus status;
  EXPECT_FALSE(wia.QueryStatus(&status));
  EXPECT_EQ(scm.open_handles(), 0u);
  EXPECT_FALSE(wia.IsWIARunning());
  EXPECT_EQ(scm.open_handles(), 0u);
  EXPECT_EQ(scm.calls().manager_access.size(), 2u);
}

// A null record is refused before any handle is opened. A real query then fills the record and
// also sets LastStatus.
TEST(WiaControlHandles, QueryStatusWithoutARecordFailsAndOpensNothing) {
  ScriptedServiceControl scm({});
  StillImageServiceControl wia(scm);
  EXPECT_FALSE(wia.QueryStatus(nullptr));
  EXPECT_TRUE(scm.calls().manager_access.empty());
  platform::ServiceStatus status;
  ASSERT_TRUE(wia.QueryStatus(&status));
  EXPECT_EQ(status.dwCurrentState, kRunning);
  EXPECT_EQ(wia.LastStatus().dwCurrentState, kRunning);
}

// The start type found before the first stop, kept and put back.
struct MemoryCase {
  const char* name;
  ServiceScript script;
  std::optional<std::uint32_t> kept_before;  // what an earlier run kept
  // The start type the memory must hold once the stop sequence is done.
  std::uint32_t kept_after_stop;
  std::uint32_t start_type_after_start;
  std::uint32_t state_after_start;
};

// Each row stops the service through the job's sequence and expects it disabled, with its earlier
// start type kept. A second control sharing the same memory then starts it, which must restore
// that type, start the service unless the type is disabled, and clear the memory. In the last row,
// a value already kept wins over the disabled type found.
TEST(WiaControlStartType, IsKeptAtTheStopAndPutBackAtTheStart) {
  const MemoryCase cases[] = {
      {"DemandStartComesBackAsDemandStart",
       {.start_type = kDemand},
       std::nullopt,
       kDemand,
       kDemand,
       kRunning},
      {"AutomaticStartComesBack", {}, std::nullopt, kAuto, kAuto, kRunning},
      {"DisabledStaysDisabledAndStopped",
       {.state = kStopped, .start_type = kDisabled},
       std::nullopt,
       kDisabled,
       kDisabled,
       kStopped},
      // A killed run left the service disabled and its start type kept:
      // the stop keeps the older one, which comes back.
      {"WhatAKilledRunKeptIsNotOverwritten",
       {.state = kStopped, .start_type = kDisabled},
       kDemand,
       kDemand,
       kDemand,
       kRunning},
  };
  for (const MemoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedServiceControl scm(c.script);
    // One in-process memory is passed to both controls, so the starting control sees what the
    // stopping one kept.
    platform::HeldServiceStartMemory memory;
    if (c.kept_before) {
      ASSERT_TRUE(memory.Keep(*c.kept_before));
    }
    {
      StillImageServiceControl wia(scm, memory);
      ASSERT_TRUE(wia.StopWIA());
      // Passes when the service is not running, or when it runs and a second stop succeeds, as the
      // USB job does.
      EXPECT_FALSE(wia.IsWIARunning() && !wia.StopWIA());
    }
    EXPECT_EQ(scm.start_type(), kDisabled);
    EXPECT_EQ(memory.Recall(), c.kept_after_stop);
    {
      StillImageServiceControl wia(scm, memory);
      EXPECT_TRUE(wia.StartWIA());
    }
    EXPECT_EQ(scm.start_type(), c.start_type_after_start);
    EXPECT_EQ(scm.state(), c.state_after_start);
    EXPECT_FALSE(memory.Recall().has_value());  // put back, forgotten
  }
}

// With use in scope, PutBackStillImageService works on scm and use.memory(); the order of the
// steps below relies on that.
TEST(WiaControlStartType, IsPutBackAtAProgramsStartOnlyWhenKept) {
  ScriptedServiceControl scm({.state = kStopped, .start_type = kDisabled});
  platform::ScopedServiceControl use(scm);
  // Nothing kept: a disabled service is none of the tool's doing.
  PutBackStillImageService();
  // With nothing kept, the layer is not touched at all: not even a manager is opened.
  EXPECT_TRUE(scm.calls().manager_access.empty());
  EXPECT_EQ(scm.start_type(), kDisabled);

  ASSERT_TRUE(use.memory().Keep(kDemand));  // left by a killed run
  {
    // Another run's USB job holds the scanner: the service stays as that
    // job needs it.
    auto held = platform::MachineLock::TryTake(
        ScannerLockName(link::DeviceAddress::Usb()));
    // While this test holds the USB scanner lock, as another run's job would, put-back leaves the
    // service disabled. Once held goes out of scope, the same call restores kDemand and starts the
    // service.
    ASSERT_TRUE(held.ok());
    PutBackStillImageService();
    EXPECT_EQ(scm.start_type(), kDisabled);
  }
  PutBackStillImageService();
  EXPECT_EQ(scm.start_type(), kDemand);
  EXPECT_EQ(scm.state(), kRunning);
  // Restoring the start type also forgets it, so a later put-back does nothing.
  EXPECT_FALSE(use.memory().Recall().has_value());
}

TEST(WiaControlStartType, AFileKeepsItAcrossProcessesAndRefusesGarbage) {
  // Each test gets its own path under TempDir(), and anything left there by an earlier run is
  // removed first.
  const std::string path =
      ::testing::TempDir() + "refloq-start-type/" +
      ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::remove_all(std::filesystem::u8path(path));
  {
    platform::FileServiceStartMemory memory(path);
    EXPECT_FALSE(memory.Recall().has_value());
    ASSERT_TRUE(memory.Keep(kDemand));  // the folder is made
  }
  // A new object on the same path reads back what the first one wrote, as a later process would.
  platform::FileServiceStartMemory again(path);  // a later process
  EXPECT_EQ(again.Recall(), kDemand);
  // Each content must read back as nothing kept: an empty file, a non-number, a trailing newline,
  // a negative value, two numbers, or a value too large for 32 bits.
  for (const char* garbage : {"", "x", "7\n", "-1", "3 4", "99999999999"}) {
    std::ofstream(std::filesystem::u8path(path), std::ios::binary) << garbage;
    EXPECT_FALSE(again.Recall().has_value()) << garbage;
  }
  // Forget removes the file itself, not just its contents.
  again.Forget();
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::u8path(path)));
  // With an empty path nothing can be kept, so Keep reports failure.
  EXPECT_FALSE(platform::FileServiceStartMemory("").Keep(kAuto));
}

// A service that stays pending with a wait hint of 0 is looked at no more
// than once per kServiceLeastPauseMs.  The count relies on each pause
// taking its compressed time: under Wine a sleep of a few milliseconds
// returns early, so the code (which is the same on both targets) is
// checked on Linux.
TEST(WiaControlWaits, PauseAtLeastTheLeastPauseEvenForAHintOfZero) {
#ifdef _WIN32
  GTEST_SKIP() << "short sleeps return early under Wine";
#endif
  // This test has no fixture, so it sets its own scale: 100, not 1000, so each pause keeps its
  // compressed length.
  Clock::SetScale(100.0);
  const struct {
    const char* name;
    ServiceScript script;
    Operation operation;
    std::uint32_t limit_ms;
  } cases[] = {
      {"Stop",
       {.wait_hint = 0, .stop_reads = kForever},
       Operation::kStopWia,
       kServiceStopLimitMs},
      {"Start",
       {.state = kStopped, .wait_hint = 0, .start_reads = kForever},
       Operation::kStartWia,
       kServiceStartLimitMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each service stays pending with a zero wait hint until the limit is hit. The bound allows
    // one read per least pause within the limit, where integer division rounds down, plus four for
    // reads around the loop.
    ScriptedServiceControl scm(c.script);
    {
      StillImageServiceControl wia(scm);
      // The operation must fail, because the script never leaves the pending state before the
      // limit.
      EXPECT_FALSE(RunOperation(c.operation, wia));
    }
    // Two reads around the loop, one per round.
    EXPECT_LE(scm.calls().status_reads,
              static_cast<int>(c.limit_ms / kServiceLeastPauseMs) + 4);
  }
  // Puts the global scale back to 1.0, since no TearDown does it for this test.
  Clock::SetScale(1.0);
}

}  // namespace
}  // namespace refloq::update

// Steps 1 to 9 of the update workflow against a simulated scanner: every
// exit with its text, and whether the scanner is left locked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/command_catalogue.h"
#include "protocol/device_records.h"
#include "tests/update/workflow_fixture.h"
#include "update/downgrade_guard.h"

namespace refloq::update::testing {
namespace {

using protocol::LOCK_FUNCTION;
using protocol::REFLOQ_UNLOCK_SCANNER;
using protocol::RS_LOCK_SCANNER;

// What became of the scanner lock.
enum class LockEnd { kNeverLocked, kLeftLocked, kUnlocked };

// One row of the exit table: the transport the job runs over, an optional setup run on the fixture
// before the job, the exact list of texts the job's row must show, what must become of the scanner
// lock, and the job's last trace line.
struct CheckCase {
  const char* name;
  Transport transport;
  std::function<void(WorkflowFixture&)> setup;
  std::vector<std::string> texts;
  LockEnd lock;
  const char* failure_trace;  // the job's last trace line
};

// Lets googletest print a failing parameter by its case name rather than as raw bytes.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

// The texts a job row can show in these cases. Each case lists, in order, exactly which of them
// the row must end up with.
const std::string kReady = "Ready";
const std::string kBusy = "Busy, FW Update Aborted.";
const std::string kFailed = "Failed, FW Update Aborted.";
const std::string kConnection = "Connection Failed, FW Update Aborted.";
const std::string kUuid = "Get UUID Failed, FW Update Aborted.";
const std::string kDeviceError = "Device Error Occurred, FW Update Aborted.";
const std::string kStopWia = "Stop, WIA Failed, FW Update Aborted.";
const std::string kInUse = "Device is in use by another update.";
// The only text with a line break. The test below also uses it to recognise a refusal by the
// downgrade guard.
const std::string kDowngrade =
    "Firmware Update Unsuccessful\nCannot downgrade firmware";

// Writes the three status fields the job checks before it locks, in one state update. Per the
// cases below, a wFWInfo of 4 gives the busy text, a dwLastErr of 5 gives the device error text,
// and SetStatus(f, 4, 5, 0) gives both. A sleep value of 1 marks the scanner asleep.
void SetStatus(WorkflowFixture& f, std::uint16_t fw_info,
               std::uint32_t last_err, std::uint8_t sleep) {
  f.engine().UpdateState([=](sim::ScannerState& s) {
    s.status.wFWInfo = fw_info;
    s.status.dwLastErr = last_err;
    s.status.bSleep = sleep;
  });
}

// Closes the connection at the reply to RUN_SHELL_COMMAND. A job that gets past the downgrade
// guard therefore ends there instead of going on to the transfer.
void FailShellCommand(WorkflowFixture& f) {
  sim::Fault fault;
  fault.command = protocol::RUN_SHELL_COMMAND;
  fault.phase = sim::FaultPhase::kReply;
  fault.action = sim::FaultAction::kClose;
  f.engine().AddFault(fault);
}

// Cuts the connection once 10 bytes of a UUID read's data have gone to the host. The count of 1
// limits the cut to the next UUID read, so later reads go through.
void FailFirstUuidRead(WorkflowFixture& f) {
  sim::Fault fault;
  fault.command = protocol::GET_UUID_FROM_NVRAM;
  fault.phase = sim::FaultPhase::kDataToHost;
  fault.action = sim::FaultAction::kClose;
  fault.bytes = 10;
  fault.count = 1;
  f.engine().AddFault(fault);
}

// The first UUID read passes, the second is cut.
void FailSecondUuidRead(WorkflowFixture& f) {
  // Arms the cut only after the first UUID read reports its finish line, so the cut hits the
  // second read, the one the comparison makes. The mutable counter makes later finish lines do
  // nothing. f is captured by reference, so the fixture must outlive the job's tracing.
  f.on_job_trace = [&f, reads = 0](std::string_view line) mutable {
    if (line == "==>Get uuid from nvram finish" && ++reads == 1) {
      FailFirstUuidRead(f);
    }
  };
}

// Runs the one test below once per entry of kCheckCases, each time on a fresh fixture.
class UpdateChecks : public WorkflowFixture,
                     public ::testing::WithParamInterface<CheckCase> {};

// The setup runs before RunJob, so faults, scripts and state changes are in place when the job
// first talks to the scanner.
TEST_P(UpdateChecks, EndsWithItsTextAndLockState) {
  const CheckCase& c = GetParam();
  if (c.setup) c.setup(*this);
  RunJob(c.transport);

  // The whole list is compared, so an extra or missing text, such as a "Ready" that should not
  // appear, fails the case.
  EXPECT_EQ(Texts(), c.texts);
  // The downgrade guard's refusal and a scanner in use are ends of their
  // own.
  const JobOutcome outcome = c.texts.back() == kDowngrade ? JobOutcome::kRefused
                             : c.texts.back() == kInUse   ? JobOutcome::kInUse
                                                          : JobOutcome::kFailed;
  // The expected outcome comes from the case's last text: the downgrade text means refused, the
  // in-use text means in use, and any other text means failed.
  EXPECT_EQ(rows_.OutcomeOf(0), outcome);
  const std::vector<std::string> trace = Trace();
  // Stops here on an empty trace, so front() and back() below are never called on it.
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front(), "==>UpdateFw function start");
  EXPECT_EQ(trace.back(), c.failure_trace);

  // An in-use exit must happen before any connection, so the simulator's record of received
  // traffic stays empty.
  if (outcome == JobOutcome::kInUse) {
    EXPECT_TRUE(engine().Record().empty());  // not a byte to the scanner
  }
  // The test waits for lock and unlock data only when the case expects them, so cases that never
  // lock do not wait. The waits keep the checks below from reading the simulator's data too early.
  if (c.lock != LockEnd::kNeverLocked) WaitForLockData(RS_LOCK_SCANNER);
  if (c.lock == LockEnd::kUnlocked) WaitForUnlock();
  const auto locks = DataOf(LOCK_FUNCTION, RS_LOCK_SCANNER);
  const auto unlocks = DataOf(LOCK_FUNCTION, REFLOQ_UNLOCK_SCANNER);
  // Whether the simulator still holds a lock key at this point, apart from what the job sent.
  const bool locked_now = engine().State().lock_key.has_value();
  // kLeftLocked needs exactly one lock and no unlock. kUnlocked needs one of each, and both must
  // carry identical data.
  switch (c.lock) {
    case LockEnd::kNeverLocked:
      EXPECT_TRUE(locks.empty());
      EXPECT_FALSE(locked_now);
      break;
    case LockEnd::kLeftLocked:
      EXPECT_EQ(locks.size(), 1u);
      EXPECT_TRUE(unlocks.empty());
      EXPECT_TRUE(locked_now);
      break;
    case LockEnd::kUnlocked:
      ASSERT_EQ(locks.size(), 1u);
      ASSERT_EQ(unlocks.size(), 1u);
      EXPECT_EQ(unlocks[0], locks[0]);  // the same 80 bytes
      // The length is checked separately, because equal data alone would also pass with two empty
      // payloads.
      EXPECT_EQ(locks[0].size(), 80u);
      EXPECT_FALSE(locked_now);
      break;
  }
  // A USB job leaves the control pipe unlocked on every exit after the
  // lock, except the failed lock itself.
  if (c.transport == Transport::kUsb) {
    EXPECT_FALSE(engine().State().control_pipe_locked);
  }
  // Every exit, including the earliest ones, must leave controls_.enabled() at 1.
  EXPECT_EQ(controls_.enabled(), 1);
}

// Each entry is run by EndsWithItsTextAndLockState. Its name becomes the test name through the
// generator in INSTANTIATE_TEST_SUITE_P.
const CheckCase kCheckCases[] = {
    // Another run holds the scanner: nothing is sent to it, and a USB job
    // leaves the still-image service alone.
    {"TcpInUseByAnotherRun",
     Transport::kTcp,
     [](WorkflowFixture& f) {
       // Another run takes the scanner's lock for the TCP address before the job starts, so the
       // job's own attempt finds it held.
       f.HoldScannerLockElsewhere(WorkflowFixture::AddressOf(Transport::kTcp));
     },
     {kInUse},
     LockEnd::kNeverLocked,
     "==>Device is in use by another update return"},
    {"UsbInUseByAnotherRun",
     Transport::kUsb,
     [](WorkflowFixture& f) {
       f.HoldScannerLockElsewhere(WorkflowFixture::AddressOf(Transport::kUsb));
       ServiceScript script;
       script.exists = false;  // a stop would fail the job otherwise
       f.UseServiceScript(script);
     },
     {kInUse},
     LockEnd::kNeverLocked,
     "==>Device is in use by another update return"},
    {"UsbServiceMissing",
     Transport::kUsb,
     [](WorkflowFixture& f) {
       // With no still-image service, stopping the service fails. The job ends before it opens a
       // connection, so the scanner is never locked.
       ServiceScript script;
       script.exists = false;
       f.UseServiceScript(script);
     },
     {kStopWia},
     LockEnd::kNeverLocked,
     "==>WIAstop fail return"},
    {"TcpUnreachable",
     Transport::kTcp,
     [](WorkflowFixture& f) { f.engine().SetRefuseConnections(true); },
     {kFailed},
     LockEnd::kNeverLocked,
     "==>Open connect fail return"},
    {"UsbAbsent",
     Transport::kUsb,
     [](WorkflowFixture& f) { f.scanner_.usb().Attach(0, nullptr); },
     {kFailed},
     LockEnd::kNeverLocked,
     "==>Open connect fail return"},
    {"TcpBusy",
     Transport::kTcp,
     [](WorkflowFixture& f) { SetStatus(f, 4, 0, 0); },
     {kBusy},
     LockEnd::kNeverLocked,
     "==>wFWInfo != SCANNER_STATUS_READY || sKestoDeviceStatus.dwLastErr != 0 "
     "return"},
    {"UsbBusy",
     Transport::kUsb,
     [](WorkflowFixture& f) { SetStatus(f, 4, 0, 0); },
     {kBusy},
     LockEnd::kNeverLocked,
     "==>wFWInfo != SCANNER_STATUS_READY || sKestoDeviceStatus.dwLastErr != 0 "
     "return"},
    {"TcpLastError",
     Transport::kTcp,
     [](WorkflowFixture& f) { SetStatus(f, 0, 5, 0); },
     {kDeviceError},
     LockEnd::kNeverLocked,
     "==>wFWInfo != SCANNER_STATUS_READY || sKestoDeviceStatus.dwLastErr != 0 "
     "return"},
    {"TcpBusyAndLastError",
     Transport::kTcp,
     [](WorkflowFixture& f) { SetStatus(f, 4, 5, 0); },
     {kBusy, kDeviceError},
     LockEnd::kNeverLocked,
     "==>wFWInfo != SCANNER_STATUS_READY || sKestoDeviceStatus.dwLastErr != 0 "
     "return"},
    {"UsbControlPipeLockRefused",
     Transport::kUsb,
     [](WorkflowFixture& f) {
       // A nonzero control pipe result refuses the USB control pipe lock. The job reports busy and
       // ends before it takes the scanner lock.
       f.engine().UpdateState(
           [](sim::ScannerState& s) { s.control_pipe_result = 1; });
     },
     {kBusy},
     LockEnd::kNeverLocked,
     "==>Control pipe lock fail return"},
    {"TcpStatusExchangeFails",
     Transport::kTcp,
     [](WorkflowFixture& f) {
       // No phase is set, so the fault uses Fault's default phase. Closing the status exchange
       // gives the connection text rather than the busy text.
       sim::Fault fault;
       fault.command = protocol::GET_DEVICE_STATUS;
       fault.action = sim::FaultAction::kClose;
       f.engine().AddFault(fault);
     },
     {kConnection},
     LockEnd::kNeverLocked,
     "==>Send get device status cmd fail return"},
    {"TcpStatusIsGarbage",
     Transport::kTcp,
     [](WorkflowFixture& f) {
       // A garbage status reply fails both the ready check and the error check. Both the busy and
       // the device error texts appear, just as for a scanner that is really busy and in error.
       sim::Fault fault;
       fault.command = protocol::GET_DEVICE_STATUS;
       fault.action = sim::FaultAction::kGarbage;
       f.engine().AddFault(fault);
     },
     {kBusy, kDeviceError},
     LockEnd::kNeverLocked,
     "==>wFWInfo != SCANNER_STATUS_READY || sKestoDeviceStatus.dwLastErr != 0 "
     "return"},
    // Bytes after the lock's reply: the lock's connection is closed with
    // them unread, and the job goes on.  Few enough that the scanner's send
    // of them ends before it reads the key (a send blocked on a full buffer
    // would lose the key to the close's reset, as under Wine).
    {"TcpLockReplyOverlong",
     Transport::kTcp,
     [](WorkflowFixture& f) {
       // 4096 extra bytes follow the lock's reply. The table expects the job to go on to the
       // downgrade guard and still unlock with the same key.
       sim::Fault fault;
       fault.command = LOCK_FUNCTION;
       fault.parameter = RS_LOCK_SCANNER;
       fault.action = sim::FaultAction::kOverlong;
       fault.bytes = 4096;
       f.engine().AddFault(fault);
     },
     {kReady, kDowngrade},
     LockEnd::kUnlocked,
     "==>Compare uuid string finish"},
    {"TcpUuidIsGarbage",
     Transport::kTcp,
     [](WorkflowFixture& f) {
       // One UUID read comes back as garbage. The job treats it like an unreadable UUID and
       // unlocks before it ends.
       sim::Fault fault;
       fault.command = protocol::GET_UUID_FROM_NVRAM;
       fault.phase = sim::FaultPhase::kDataToHost;
       fault.action = sim::FaultAction::kGarbage;
       fault.count = 1;
       f.engine().AddFault(fault);
     },
     {kReady, kUuid},
     LockEnd::kUnlocked,
     "==>Get uuid from nvram faile return"},
    {"TcpAsleepWithoutWaiting",
     Transport::kTcp,
     [](WorkflowFixture& f) {
       // The scanner is asleep and the environment says not to wait for it to wake. The job ends
       // with the device error text before locking and never shows "Ready".
       SetStatus(f, 0, 0, 1);
       f.environment_.wait_for_wake = false;
     },
     {kDeviceError},
     LockEnd::kNeverLocked,
     "==>Wait device wake up not select return"},
    {"TcpNeverWakes",
     Transport::kTcp,
     [](WorkflowFixture& f) { SetStatus(f, 0, 0, 1); },
     {kDeviceError},
     LockEnd::kUnlocked,
     "==>Into wait scanner wake loop, timeout return"},
    {"TcpLockRefused",
     Transport::kTcp,
     [](WorkflowFixture& f) {
       // The lock exchange is closed. "Ready" has already been shown, but the lock never took, so
       // nothing is recorded as locked and no unlock is sent.
       sim::Fault fault;
       fault.command = LOCK_FUNCTION;
       fault.parameter = RS_LOCK_SCANNER;
       fault.action = sim::FaultAction::kClose;
       f.engine().AddFault(fault);
     },
     {kReady, kConnection},
     LockEnd::kNeverLocked,
     "==>Send RS_LOCK_SCANNER cmd fail return"},
    {"TcpUuidUnreadable",
     Transport::kTcp,
     FailFirstUuidRead,
     {kReady, kUuid},
     LockEnd::kUnlocked,
     "==>Get uuid from nvram faile return"},
    {"UsbUuidUnreadable",
     Transport::kUsb,
     FailFirstUuidRead,
     {kReady, kUuid},
     LockEnd::kUnlocked,
     "==>Get uuid from nvram faile return"},
    {"TcpUuidUnreadableOnCompare",
     Transport::kTcp,
     FailSecondUuidRead,
     {kReady, kUuid},
     LockEnd::kUnlocked,
     "==>UUID compare fail return"},
    {"UsbUuidUnreadableOnCompare",
     Transport::kUsb,
     FailSecondUuidRead,
     {kReady, kUuid},
     LockEnd::kUnlocked,
     "==>UUID compare fail return"},
    {"TcpAnotherScannerAnswers",
     Transport::kTcp,
     [](WorkflowFixture& f) {
       // A different UUID answers from the second read on, so the comparison fails. The table
       // expects the scanner to be left locked, with no unlock sent.
       sim::UpdateTimelineOptions options;
       options.uuid_after_first_read = "{5CA77E55-0000-4000-8000-000000000099}";
       f.StartTimeline(options);
     },
     {kReady, kUuid},
     LockEnd::kLeftLocked,
     "==>UUID compare fail return"},
    {"TcpDowngradeRefused",
     Transport::kTcp,
     nullptr,
     {kReady, kDowngrade},
     LockEnd::kUnlocked,
     "==>Compare uuid string finish"},
    {"UsbDowngradeRefusedThoughAsleep",
     Transport::kUsb,
     [](WorkflowFixture& f) { SetStatus(f, 0, 0, 1); },
     {kReady, kDowngrade},
     LockEnd::kUnlocked,
     "==>Compare uuid string finish"},
    {"TcpShellCommandFails",
     Transport::kTcp,
     [](WorkflowFixture& f) {
       // PermitUpdate gets the job past the downgrade guard. The failing shell command then ends
       // it with the failed text, while the trace's last line stays the comparison's finish.
       f.PermitUpdate();
       FailShellCommand(f);
     },
     {kReady, kFailed},
     LockEnd::kUnlocked,
     "==>Compare uuid string finish"},
};

// The name generator uses each entry's name field, so every name must be a valid and unique test
// name.
INSTANTIATE_TEST_SUITE_P(Exits, UpdateChecks, ::testing::ValuesIn(kCheckCases),
                         [](const auto& test) {
                           return std::string(test.param.name);
                         });

// A plain fixture for tests that check the trace itself rather than the table's exits.
class UpdateChecksTrace : public WorkflowFixture {};

// The scanner starts asleep and wakes after 20000 ms of the timeline. PermitUpdate and the failing
// shell command end the job right after the wait and the comparison.
TEST_F(UpdateChecksTrace, ASleepingNetworkScannerIsWaitedForAndPolledAgain) {
  SetStatus(*this, 0, 0, 1);
  sim::UpdateTimelineOptions options;
  options.wake_after_ms = 20000;
  StartTimeline(options);
  FailShellCommand(*this);
  PermitUpdate();
  RunJob(Transport::kTcp);

  EXPECT_EQ(Texts(), (std::vector<std::string>{kFailed}));  // no "Ready"
  const std::vector<std::string> trace = Trace();
  const auto count = [&](std::string_view line) {
    return std::count(trace.begin(), trace.end(), line);
  };
  EXPECT_EQ(count("==>Device is sleep"), 1);
  // With the wake at 20000 ms and one second per wait step, the loop should sleep about 20 times.
  // The bound of 21 leaves one step of slack, and at least one step must happen.
  EXPECT_GE(count("==>Wait device wake up, sleep 1sec "), 1);
  EXPECT_LE(count("==>Wait device wake up, sleep 1sec "), 21);
  EXPECT_EQ(count("==>Device is wake up"), 1);
  // The wait comes after the first UUID read and before the second.
  const auto at = [&](std::string_view line) {
    return std::find(trace.begin(), trace.end(), line) - trace.begin();
  };
  EXPECT_LT(at("==>Get uuid from nvram finish"),
            at("==>Wait scanner wake start"));
  EXPECT_LT(at("==>Wait scanner wake finish"),
            at("==>Compare uuid string start"));
}

// With nothing set up, the downgrade guard refuses the fixture's scanner. This is the full USB
// trace, line by line, from the start to the comparison's finish.
TEST_F(UpdateChecksTrace, TheFirstStepsTraceEveryLineInOrderOverUsb) {
  RunJob(Transport::kUsb);  // refused by the downgrade guard
  const std::vector<std::string> expected = {
      "==>UpdateFw function start",
      "==>Device is usb mode",
      "==>WIAstop function start",
      "==>WIAstop function finish",
      "==>Open connect start",
      "==>Close connect start",
      "==>Check device status start",
      "==>Open connect start",
      "==>Open connect success",
      "==>Device is usb mode",
      "==>Control pipe lock start",
      "==>Control pipe lock finish",
      "==>Send get device status cmd start",
      "==>Send get device status cmd finish",
      "==>Device is ready",
      "==>Lock scanner start",
      "==>Open connect start",
      "==>Open connect finish",
      "==>Open connect success",
      "==>Send RS_LOCK_SCANNER cmd start",
      "==>Send RS_LOCK_SCANNER cmd finish",
      "==>Send RS_LOCK_SCANNER data start",
      "==>Send RS_LOCK_SCANNER data finish",
      "==>Get uuid from nvram start",
      "==>Get uuid from nvram finish",
      "==>Compare uuid string start",
      "==>Get uuid from nvram start",
      "==>Get uuid from nvram finish",
      "==>Compare uuid string finish",
  };
  EXPECT_EQ(Trace(), expected);
  // After the refusal, the still-image service stays stopped and disabled, as the job left it.
  // Nothing started it again.
  EXPECT_EQ(services().state(), platform::kServiceStopped);
  EXPECT_EQ(services().start_type(), platform::kServiceDisabled);
  // No shell command block was sent, because the guard refused before the transfer steps.
  EXPECT_EQ(BlocksOf(protocol::RUN_SHELL_COMMAND, 0), 0);
}

// With enable_downgrade at 0, the job reads neither record the guard uses: no GET_DEVICE_INFO 4
// block and no GET_EXTENDED_INFO 2 block is sent. The failing shell command ends the job after
// "Ready".
TEST_F(UpdateChecksTrace, WithEnableDowngradeZeroNoRecordIsRead) {
  environment_.enable_downgrade = 0;  // the scanner would refuse the update
  FailShellCommand(*this);
  RunJob(Transport::kTcp);
  EXPECT_EQ(Texts(), (std::vector<std::string>{kReady, kFailed}));
  EXPECT_EQ(BlocksOf(protocol::GET_DEVICE_INFO, 4), 0);
  EXPECT_EQ(BlocksOf(protocol::GET_EXTENDED_INFO, 2), 0);
  // The simulator recorded the command, so the cut came only after the command arrived.
  EXPECT_EQ(engine().State().shell_commands.size(), 1u);  // its reply failed
}

// One row for DowngradePermitted: the firmware version and date stamp for the information record,
// the permission byte for the extended record, and the expected answer.
struct GuardCase {
  std::uint16_t major;
  std::uint16_t minor;
  std::uint32_t date_stamp;
  std::uint8_t permission;
  bool permitted;
};

// Per the table, a refusal needs a version of at least 2.26, a date stamp of at least 0x18051B0A
// and a permission of 0. A lower version (2.25, or 2.5, which counts as below 2.26) permits. So
// does a date stamp one lower, and so does any nonzero permission (1 or 255).
TEST(DowngradeGuard, RefusesOnlyNewFirmwareWithoutPermission) {
  const GuardCase cases[] = {
      {2, 26, 0x18051B0A, 0, false}, {2, 26, 0x18051B0A, 1, true},
      {2, 25, 0x18051B0A, 0, true},  {2, 26, 0x18051B09, 0, true},
      {2, 30, 0xFFFFFFFF, 0, false}, {3, 0, 0x18051B0A, 0, false},
      {2, 5, 0xFFFFFFFF, 0, true},   {2, 30, 0x18051B0A, 255, true},
  };
  for (const GuardCase& c : cases) {
    const protocol::FirmwareInfoRecord info = protocol::MakeFirmwareInfoRecord(
        {protocol::MakeVersion(c.major, c.minor), c.date_stamp});
    // On a mismatch, the message names the row by version, hex date stamp and permission. int{}
    // makes the byte print as a number rather than as a character.
    EXPECT_EQ(DowngradePermitted(
                  info, protocol::MakeExtendedInfoRecord(c.permission)),
              c.permitted)
        << c.major << "." << c.minor << " " << std::hex << c.date_stamp << " "
        << int{c.permission};
  }
}

}  // namespace
}  // namespace refloq::update::testing

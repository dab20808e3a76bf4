// Steps 10 to 15 of the update workflow against a simulated scanner that
// runs its update timeline: the image, the progress and the countdown, the
// restart and the final text.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/still_image_driver.h"
#include "protocol/command_block.h"
#include "protocol/command_catalogue.h"
#include "protocol/device_records.h"
#include "sim/digest.h"
#include "sim/tcp_front_end.h"
#include "tests/update/workflow_fixture.h"

namespace refloq::update::testing {
namespace {

using protocol::LOCK_FUNCTION;
using protocol::REFLOQ_UNLOCK_SCANNER;
using protocol::RS_LOCK_SCANNER;
using sim::TimelinePhase;
using sim::UpdateTimelineOptions;

// The simulated scanner's TCP address, which a job run with Transport::kTcp is expected to
// confirm.
link::DeviceAddress TcpAddress() {
  return sim::testing::SimulatedScanner::TcpAddress();
}

// Texts a transfer row shows. The "10-20 Sec." in kSending is part of the shown text, not a timing
// these tests check.
const std::string kSuccess = "Success.";
const std::string kFwFailed = "FW Update Failed.";
const std::string kSendFailed = "Send FW Failed, FW Update Aborted.";
const std::string kStarting = "Starting Update.";
const std::string kSending = "Sending Data. Wait for 10-20 Sec.";
const std::string kChecking = "Checking...";

// The countdown the row shows after "Starting Update.": one text for each value of left from 80
// down to 1, shown as minutes:seconds. For example, left = 80 gives "Wait for 1:20 min, Device
// Will Reboot." and left = 5 gives "0:05".
std::vector<std::string> Countdown() {
  std::vector<std::string> texts;
  for (int left = 80; left >= 1; --left) {
    // 64 bytes holds the longest text, about 40 characters, and snprintf truncates rather than
    // writing past the buffer.
    char text[64];
    std::snprintf(text, sizeof text,
                  "Wait for %d:%02d min, Device Will Reboot.", left / 60,
                  left % 60);
    texts.push_back(text);
  }
  return texts;
}

// Joins the parts in order into one list, so a whole expected run of texts can be written in
// pieces.
std::vector<std::string> Concat(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// A progress text ends in '%', such as "45%". The empty check keeps back() off an empty string.
bool IsProgressText(const std::string& text) {
  return !text.empty() && text.back() == '%';
}

// The simulator's USB scanner behind a device that refuses to write the
// command block of FIRMWARE_TRANSFER 257 (a block that does not go out).
class FirmwareBlockRefusingDriver final : public platform::StillImageDriver {
 public:
  // Wraps the simulator's USB driver. The wrapped driver is held by reference, so it must outlive
  // this one.
  explicit FirmwareBlockRefusingDriver(platform::StillImageDriver& inner)
      : inner_(inner) {}
  // A null device from the inner driver is passed on as null rather than wrapped.
  std::unique_ptr<platform::StillImageDevice> Open(int index) override {
    std::unique_ptr<platform::StillImageDevice> device = inner_.Open(index);
    if (!device) return nullptr;
    return std::make_unique<Device>(std::move(device));
  }

 private:
  class Device final : public platform::StillImageDevice {
   public:
    explicit Device(std::unique_ptr<platform::StillImageDevice> inner)
        : inner_(std::move(inner)) {}
    // This call and the remaining device calls go to the inner device unchanged.
    bool ReadDescriptor(platform::DeviceDescriptor& out) override {
      return inner_->ReadDescriptor(out);
    }
    // Only writes of exactly one command block's size are decoded. A FIRMWARE_TRANSFER block with
    // the update parameter is refused with 0 bytes written and never reaches the scanner. Every
    // other write, including the image data, goes to the inner device unchanged.
    platform::UsbWriteResult Write(const std::uint8_t* data,
                                   std::uint32_t length,
                                   std::uint32_t wait_ms) override {
      if (length == protocol::kCommandBlockSize) {
        const protocol::sKestoCommandBlock block =
            protocol::DecodeCommandBlock(data);
        if (block.bCommand == protocol::FIRMWARE_TRANSFER &&
            block.wParameter == protocol::FIRMWARE_TRANSFER_UPDATE) {
          return {platform::UsbWriteStatus::kRefused, 0};
        }
      }
      return inner_->Write(data, length, wait_ms);
    }
    platform::UsbReadResult Read(std::uint8_t* buffer,
                                 std::uint32_t length) override {
      return inner_->Read(buffer, length);
    }
    bool SendVendorRequest(const platform::VendorRequest& request,
                           std::uint8_t* data, std::uint32_t length) override {
      return inner_->SendVendorRequest(request, data, length);
    }

   private:
    std::unique_ptr<platform::StillImageDevice> inner_;
  };
  platform::StillImageDriver& inner_;
};

// Every transfer test starts with the update permitted, so the downgrade guard does not end the
// job before the transfer.
class UpdateTransfer : public WorkflowFixture {
 protected:
  // PermitUpdate runs in SetUp, before any test body starts a timeline or the job.
  void SetUp() override { PermitUpdate(); }

 public:
  // Public so a FailureCase setup can call it, and it must run before RunJob to affect the job.
  // The driver is emplaced first because the override is built on it.
  void RefuseFirmwareBlock() {
    refusing_driver_.emplace(scanner_.usb());
    refusing_override_.emplace(*refusing_driver_);
  }

 protected:
  // The image arrived whole, once.
  void ExpectImageIntact() {
    // Images() lists the images the simulator received. Exactly one means there was no resend, and
    // matching the length and SHA-256 against image_ shows the image arrived whole.
    const std::vector<sim::ReceivedImage> images = Images();
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].length, image_.size());
    EXPECT_EQ(images[0].sha256, sim::Sha256Hex(image_));
  }
  // Waits for the unlock, then requires one lock and one unlock with identical data, and no lock
  // key left in the simulator.
  void ExpectUnlockedWithTheLockKey() {
    WaitForUnlock();
    const auto locks = DataOf(LOCK_FUNCTION, RS_LOCK_SCANNER);
    const auto unlocks = DataOf(LOCK_FUNCTION, REFLOQ_UNLOCK_SCANNER);
    ASSERT_EQ(locks.size(), 1u);
    ASSERT_EQ(unlocks.size(), 1u);
    EXPECT_EQ(unlocks[0], locks[0]);
    EXPECT_FALSE(engine().State().lock_key.has_value());
  }

 private:
  // Declared before the override. Members are destroyed in reverse order, so the override goes
  // first and never outlives the driver it was built on.
  std::optional<FirmwareBlockRefusingDriver> refusing_driver_;
  std::optional<platform::ScopedStillImageDriver> refusing_override_;
};

// The full TCP run with a default timeline: the image, the shell command, the restart, then
// readiness and the UUID check after the reboot.
TEST_F(UpdateTransfer, ANetworkScannerIsUpdatedEndToEnd) {
  StartTimeline();
  RunJob(Transport::kTcp);

  // Ready, sending, starting, the 80 countdown texts, checking and success make 85 texts in all.
  // None of them is a progress percentage over TCP.
  EXPECT_EQ(Texts(), Concat({{"Ready", kSending, kStarting},
                             Countdown(),
                             {kChecking, kSuccess}}));
  EXPECT_EQ(rows_.OutcomeOf(0), JobOutcome::kSucceeded);
  ExpectImageIntact();
  // Over TCP, the shell command is sent once, with the catalogue's text.
  EXPECT_EQ(engine().State().shell_commands,
            (std::vector<std::string>{protocol::kShellCommandText}));
  // A successful TCP run sends no unlock block.
  EXPECT_EQ(BlocksOf(LOCK_FUNCTION, REFLOQ_UNLOCK_SCANNER), 0);
  // The scanner was ready at its old address after the restart, so no rediscovery by UUID was
  // needed.
  EXPECT_TRUE(RediscoverCalls().empty());
  EXPECT_EQ(controls_.enabled(), 1);

  const std::vector<std::string> expected = {
      "==>UpdateFw function start",
      "==>Open connect start",
      "==>Close connect start",
      "==>Check device status start",
      "==>Open connect start",
      "==>Open connect success",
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
      "==>Start update fw function",
      "==>Open connect start",
      "==>Open connect finish",
      "==>Send cmd no data start",
      "==>Send cmd no data finish",
      "==>Send cmd no data success",
      "==>Send fw data start",
      "==>Send fw data finish",
      "==>Send fw data success",
      "==>Get device status start",
      "==>Get device status finish",
      "==>Release fw data buffer",
      "==>Close connect start",
      "==>Close connect finish",
      "==>Send fw data finish, check update percentage start",
      "==>Device is net mode",
      "==>Wait device reboot, check device status again.",
      "==>Get device status loop start",
      "==>Open connect start",
      "==>Open connect finish",
      "==>Send get status cmd start",
      "==>Send get status cmd finish",
      "==>Close connect start",
      "==>Close connect finish",
      "==>Open connect success",
      "==>Get device status is ready break",
      "==>Compare uuid after reboot start",
      "==>Get uuid from nvram start",
      "==>Get uuid from nvram finish",
      "==>Compare uuid after reboot finish",
      "==>Get device status loop finish",
      "==>Update fw success",
  };
  // The whole trace is compared, so any added, dropped or reordered line fails the test.
  EXPECT_EQ(Trace(), expected);
  // What the job learnt goes with its final report.
  const JobReport final_report = rows_.LastReportOf(0);
  ASSERT_TRUE(final_report.facts.has_value());
  EXPECT_EQ(final_report.facts->uuid, engine().State().uuid_text);
  EXPECT_EQ(final_report.facts->confirmed_at, TcpAddress());
  EXPECT_EQ(final_report.facts->version_after,
            engine().State().firmware_info.version);
}

// Over USB, the texts between "Starting Update." and the closing texts are percentages read from
// the scanner rather than the countdown.
TEST_F(UpdateTransfer, AUsbScannerIsUpdatedEndToEndWithItsProgress) {
  UpdateTimelineOptions options;
  options.progress_step_ms = 3000;  // every value is polled at least once
  StartTimeline(options);
  RunJob(Transport::kUsb);

  const std::vector<std::string> texts = Texts();
  // At least the three opening and three closing texts must be there before slicing. The slice
  // between them must then be nonempty.
  ASSERT_GE(texts.size(), 6u);
  EXPECT_EQ(std::vector<std::string>(texts.begin(), texts.begin() + 3),
            (std::vector<std::string>{"Ready", kSending, kStarting}));
  EXPECT_EQ(std::vector<std::string>(texts.end() - 3, texts.end()),
            (std::vector<std::string>{"100%", kChecking, kSuccess}));
  EXPECT_EQ(rows_.OutcomeOf(0), JobOutcome::kSucceeded);
  std::vector<std::string> progress(texts.begin() + 3, texts.end() - 3);
  ASSERT_FALSE(progress.empty());
  for (const std::string& text : progress) EXPECT_TRUE(IsProgressText(text));
  EXPECT_EQ(progress.back(), "99%");  // 100 shows 99 until the scanner is done
  // is_sorted with < allows repeated values, since the same percentage can be polled twice. stoi
  // reads the number before the '%'.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end(),
                             [](const std::string& a, const std::string& b) {
                               return std::stoi(a) < std::stoi(b);
                             }));
  ExpectImageIntact();
  // No shell command is sent over USB.
  EXPECT_TRUE(engine().State().shell_commands.empty());
  EXPECT_FALSE(engine().State().control_pipe_locked);
  // After a USB success, the still-image service is running again with automatic start.
  EXPECT_EQ(services().state(), platform::kServiceRunning);
  EXPECT_EQ(services().start_type(), platform::kServiceAutoStart);
  EXPECT_TRUE(RediscoverCalls().empty());

  const std::vector<std::string> trace = Trace();
  const std::vector<std::string> tail = {
      "==>get update percentage = 100%",
      "==>Into get update percentage loop finish",
      "==>Control pipe unlock start",
      "==>Control pipe unlock finish",
      "==>Close connect start",
      "==>Close connect finish",
      "==>Wait device reboot, check device status again.",
      "==>Get device status loop start"};
  // The tail must appear somewhere in the trace as one unbroken run. It shows the control pipe
  // unlocked and the connection closed before the status loop after the restart.
  EXPECT_NE(std::search(trace.begin(), trace.end(), tail.begin(), tail.end()),
            trace.end());
  const std::vector<std::string> end = {"==>Get device status is ready break",
                                        "==>Compare uuid after reboot start",
                                        "==>Get uuid from nvram start",
                                        "==>Get uuid from nvram finish",
                                        "==>Compare uuid after reboot finish",
                                        "==>Get device status loop finish",
                                        "==>WIAStart start",
                                        "==>WIAStart finish",
                                        "==>Update fw success"};
  // Comparing from the reverse ends checks that the trace ends with these lines in order, with the
  // service started again just before success.
  EXPECT_TRUE(std::equal(end.rbegin(), end.rend(), trace.rbegin()));
}

// After the restart the scanner stays busy far longer than the job waits, so the job asks for
// rediscovery by UUID. The answer is the same TCP address, where the UUID matches.
TEST_F(UpdateTransfer, AScannerThatIsNotReadyAfterItsRestartIsFoundByItsUuid) {
  UpdateTimelineOptions options;
  options.busy_after_restart_ms = 1000000;
  StartTimeline(options);
  rediscover_answer_ = TcpAddress();
  RunJob(Transport::kTcp);

  EXPECT_EQ(rows_.LastTextOf(0), kSuccess);
  EXPECT_EQ(rows_.OutcomeOf(0), JobOutcome::kSucceeded);
  const std::string uuid = engine().State().uuid_text;
  // Exactly one rediscovery, asking for the job's UUID.
  EXPECT_EQ(RediscoverCalls(), (std::vector<std::string>{uuid}));
  const std::vector<std::string> trace = Trace();
  const std::vector<std::string> end = {
      "==>Open connect success",
      "==>Get device status is ready, sleep 1sec",
      "==>Compare uuid after reboot start",
      "==>Get uuid from nvram start",
      "==>Get uuid from nvram finish",
      "==>Compare uuid after reboot finish",
      "==>UUID_Before is",
      uuid,
      "==>update fw success",
      "==>Get device status loop finish",
      "==>Update fw success"};
  EXPECT_TRUE(std::equal(end.rbegin(), end.rend(), trace.rbegin()));
}

// A UUID other than the simulator's own, given to whatever answers at the old address after the
// restart.
const char kOtherUuid[] = "{5CA77E55-0000-4000-8000-0000000000AB}";

// Another scanner takes the old address while the job's restarts: it
// answers ready there with its own UUID.  Neither that answer nor a
// rediscovery that points at it is the job's scanner.
class AnotherScannerAtTheOldAddress
    : public UpdateTransfer,
      public ::testing::WithParamInterface<bool> {};

// The parameter chooses whether rediscovery answers with the old address, where the other UUID now
// is, or finds nothing. Both must end as a failure.
TEST_P(AnotherScannerAtTheOldAddress, IsNotSuccess) {
  const bool rediscovery_points_there = GetParam();
  // Read before the timeline runs, so it is the UUID of the job's own scanner.
  const std::string uuid = engine().State().uuid_text;
  UpdateTimelineOptions options;
  // on_return swaps the simulator's UUID as the scanner comes back, so the old address answers as
  // another scanner.
  options.on_return = [this] {
    engine().UpdateState(
        [](sim::ScannerState& s) { s.uuid_text = kOtherUuid; });
  };
  StartTimeline(options);
  if (rediscovery_points_there) rediscover_answer_ = TcpAddress();
  RunJob(Transport::kTcp);

  EXPECT_EQ(rows_.LastTextOf(0), kFwFailed);
  EXPECT_EQ(rows_.OutcomeOf(0), JobOutcome::kFailed);
  const std::vector<std::string> calls = RediscoverCalls();
  ASSERT_FALSE(calls.empty());  // it went on looking for its own
  // Every rediscovery asks for the job's own UUID, never the one found at the old address.
  for (const std::string& wanted : calls) EXPECT_EQ(wanted, uuid);
  const std::vector<std::string> trace = Trace();
  EXPECT_NE(std::find(trace.begin(), trace.end(),
                      "==>UUID after reboot compare fail"),
            trace.end());
  const JobReport final_report = rows_.LastReportOf(0);
  ASSERT_TRUE(final_report.facts.has_value());
  EXPECT_EQ(final_report.facts->uuid, uuid);
  // The UUID is still reported, but the scanner is confirmed at no address.
  EXPECT_FALSE(final_report.facts->confirmed_at.has_value());
}

// Bool gives false and then true. The generator turns them into readable names.
INSTANTIATE_TEST_SUITE_P(Rediscovery, AnotherScannerAtTheOldAddress,
                         ::testing::Bool(), [](const auto& test) {
                           return std::string(test.param ? "PointsThere"
                                                         : "FindsNothing");
                         });

// The job's scanner comes back at a new address (another took the old one)
// and is found there by its UUID: success, with the new address and the
// version read there.
TEST_F(UpdateTransfer, AScannerFoundAgainByItsUuidAtANewAddressSucceeds) {
  const std::string uuid = engine().State().uuid_text;
  // A second simulated scanner plays the job's scanner after its restart, with the same UUID and a
  // newer version, 2.31.
  sim::DeviceEngine moved;  // the job's scanner after its restart
  moved.UpdateState([&uuid](sim::ScannerState& s) {
    s.uuid_text = uuid;
    s.firmware_info.version = protocol::MakeVersion(2, 31);
  });
  sim::TcpFrontEnd moved_front(moved, platform::Ipv4Address{127, 0, 0, 3},
                               link::ScannerTcpPort());
  UpdateTimelineOptions options;
  // When the scanner returns, the old address takes the other UUID and the moved scanner starts
  // answering at its new address.
  options.on_return = [this, &moved_front] {
    engine().UpdateState(
        [](sim::ScannerState& s) { s.uuid_text = kOtherUuid; });
    EXPECT_TRUE(moved_front.Start());
  };
  StartTimeline(options);
  // Rediscovery points the job to the new address.
  rediscover_answer_ = link::DeviceAddress("127.0.0.3");
  RunJob(Transport::kTcp);
  // Ends the timeline while moved and moved_front still exist, because its on_return refers to
  // moved_front.
  timeline_.reset();

  EXPECT_EQ(rows_.LastTextOf(0), kSuccess);
  EXPECT_EQ(rows_.OutcomeOf(0), JobOutcome::kSucceeded);
  const JobReport final_report = rows_.LastReportOf(0);
  ASSERT_TRUE(final_report.facts.has_value());
  EXPECT_EQ(final_report.facts->uuid, uuid);
  EXPECT_EQ(final_report.facts->confirmed_at, link::DeviceAddress("127.0.0.3"));
  // The version comes from the scanner found at the new address, not from the old engine.
  EXPECT_EQ(final_report.facts->version_after, protocol::MakeVersion(2, 31));
  moved_front.Stop();
}

// One failure exit: the transport, the timeline options, an optional setup, the row's final text,
// whether the unlock exit ran, and the last lines of the trace.
struct FailureCase {
  const char* name;
  Transport transport;
  UpdateTimelineOptions timeline;
  std::function<void(UpdateTransfer&)> setup;  // may be empty
  std::string final_text;
  bool unlocked;  // the firmware unlock exit ran
  std::vector<std::string> trace_tail;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

// The image's reply carries error 5, so the scanner refuses the image after receiving it.
UpdateTimelineOptions ImageRefused() {
  UpdateTimelineOptions options;
  options.image_reply_error = 5;
  return options;
}
// The update fails when its progress reaches the given value.
UpdateTimelineOptions FailsAt(std::uint8_t progress) {
  UpdateTimelineOptions options;
  options.fail_at = progress;
  return options;
}
// The progress stops at the given value and never moves on.
UpdateTimelineOptions StuckAt(std::uint8_t progress) {
  UpdateTimelineOptions options;
  options.stuck_at = progress;
  return options;
}
// The scanner never comes back after its restart.
UpdateTimelineOptions NeverReturns() {
  UpdateTimelineOptions options;
  options.restart_ms = sim::kNever;
  return options;
}
// After the restart, the scanner stays busy for 1000000 ms, far beyond any wait the job makes.
UpdateTimelineOptions BusyAfterRestart() {
  UpdateTimelineOptions options;
  options.busy_after_restart_ms = 1000000;
  return options;
}

// The scanner stops reading the image for longer than the data limit.
void StallImage(UpdateTransfer& t) {
  sim::Fault fault;
  fault.command = protocol::FIRMWARE_TRANSFER;
  fault.parameter = protocol::FIRMWARE_TRANSFER_UPDATE;
  fault.phase = sim::FaultPhase::kDataFromHost;
  fault.action = sim::FaultAction::kStall;
  fault.stall_ms = 200000;
  fault.count = 1;
  // A count of 1 stalls the data of only one update transfer.
  t.engine().AddFault(fault);
}

class UpdateTransferFailures
    : public UpdateTransfer,
      public ::testing::WithParamInterface<FailureCase> {};

// The timeline starts before the setup, so setup faults and driver overrides are added to a
// running simulator, and all of it happens before the job starts.
TEST_P(UpdateTransferFailures, EndWithTheirText) {
  const FailureCase& c = GetParam();
  StartTimeline(c.timeline);
  if (c.setup) c.setup(*this);
  RunJob(c.transport);

  EXPECT_EQ(rows_.LastTextOf(0), c.final_text);
  EXPECT_EQ(rows_.OutcomeOf(0), JobOutcome::kFailed);
  // A case with unlocked false must send no unlock block at all.
  if (c.unlocked) {
    ExpectUnlockedWithTheLockKey();
  } else {
    EXPECT_EQ(BlocksOf(LOCK_FUNCTION, REFLOQ_UNLOCK_SCANNER), 0);
  }
  const std::vector<std::string> trace = Trace();
  // Keeps the reverse comparison below from running past the start of a shorter trace.
  ASSERT_GE(trace.size(), c.trace_tail.size());
  EXPECT_TRUE(
      std::equal(c.trace_tail.rbegin(), c.trace_tail.rend(), trace.rbegin()))
      << "last line: " << trace.back();
  if (c.transport == Transport::kUsb) {
    EXPECT_FALSE(engine().State().control_pipe_locked);
    // A failed USB job leaves the still-image service stopped.
    EXPECT_EQ(services().state(), platform::kServiceStopped);
  }
  // As with the check exits, every failure must leave controls_.enabled() at 1.
  EXPECT_EQ(controls_.enabled(), 1);
}

// Each row is run by EndWithTheirText. Rows whose failure comes after the image is accepted (the
// update fails, progress sticks, the scanner never returns, or it stays busy) expect no unlock.
const FailureCase kFailureCases[] = {
    {"TcpImageReplyError",
     Transport::kTcp,
     ImageRefused(),
     nullptr,
     kSendFailed,
     true,
     {"==>Get device status fail return", "==>Close connect start",
      "==>Close connect finish", "==>Open connect start",
      "==>Open connect finish", "==>Send REFLOQ_UNLOCK_SCANNER cmd start",
      "==>Send REFLOQ_UNLOCK_SCANNER cmd finish", "==>Send uuid data start",
      "==>Send uuid data finsh"}},
    {"UsbImageReplyError",
     Transport::kUsb,
     ImageRefused(),
     nullptr,
     kSendFailed,
     true,
     {"==>Get device status fail return", "==>Control pipe unlock start",
      "==>Control pipe unlock finish", "==>Close connect start",
      "==>Close connect finish", "==>Open connect start",
      "==>Open connect finish", "==>Send REFLOQ_UNLOCK_SCANNER cmd start",
      "==>Send REFLOQ_UNLOCK_SCANNER cmd finish", "==>Send uuid data start",
      "==>Send uuid data finsh"}},
    // The block that did not go out: the scanner is unlocked on a new
    // connection.
    {"UsbFirmwareBlockRefused",
     Transport::kUsb,
     {},
     [](UpdateTransfer& t) { t.RefuseFirmwareBlock(); },
     kSendFailed,
     true,
     {"==>Send cmd no data start", "==>Send cmd no data finish",
      "==>Send cmd no data fail return"}},
    {"UsbImageStalled",
     Transport::kUsb,
     {},
     StallImage,
     kSendFailed,
     true,
     {"==>Send fw data fail return", "==>Control pipe unlock start",
      "==>Control pipe unlock finish", "==>Close connect start",
      "==>Close connect finish", "==>Open connect start",
      "==>Open connect finish", "==>Send REFLOQ_UNLOCK_SCANNER cmd start",
      "==>Send REFLOQ_UNLOCK_SCANNER cmd finish", "==>Send uuis data start",
      "==>Send uuis data finish"}},
    {"UsbUpdateFails",
     Transport::kUsb,
     FailsAt(30),
     nullptr,
     kFwFailed,
     false,
     {"==>Into get update percentage loop start"}},
    {"UsbProgressStuck",
     Transport::kUsb,
     StuckAt(40),
     nullptr,
     kFwFailed,
     false,
     {"==>check update percentage timeout return"}},
    {"TcpNeverReturns",
     Transport::kTcp,
     NeverReturns(),
     nullptr,
     kFwFailed,
     false,
     {"==>Get device status timeout return"}},
    {"TcpBusyAfterRestartAndNotFound",
     Transport::kTcp,
     BusyAfterRestart(),
     nullptr,
     kFwFailed,
     false,
     {"==>Get device status is ready, sleep 1sec",
      "==>Get device status timeout return"}},
};

// Each row's name field becomes its test name.
INSTANTIATE_TEST_SUITE_P(Exits, UpdateTransferFailures,
                         ::testing::ValuesIn(kFailureCases),
                         [](const auto& test) {
                           return std::string(test.param.name);
                         });

// Status polls of the progress loop that fail, after the image.
class FailedPolls : public UpdateTransfer,
                    public ::testing::WithParamInterface<int> {};

// The job's status polls during the update are cut a set number of times. With 11 cuts the job
// must still succeed. With 12 it must fail, with the control pipe unlocked.
TEST_P(FailedPolls, ElevenAreToleratedTheTwelfthEndsTheJob) {
  const int failures = GetParam();
  UpdateTimelineOptions options;
  options.progress_step_ms = 3000;
  StartTimeline(options);
  // A second thread waits until the timeline reaches its updating phase, up to 600000 ms, and only
  // then adds the fault. The image transfer and the earlier status reads are therefore not
  // affected.
  std::thread saboteur([&] {
    // An ASSERT here leaves only the lambda, not the test.
    ASSERT_TRUE(timeline_->WaitForPhase(TimelinePhase::kUpdating, 600000));
    sim::Fault fault;
    fault.command = protocol::GET_DEVICE_STATUS;
    fault.action = sim::FaultAction::kClose;
    fault.count = failures;
    engine().AddFault(fault);
  });
  RunJob(Transport::kUsb);
  // Joined before any check, so the fault is in place and the state the thread captured by
  // reference stays valid.
  saboteur.join();

  const std::vector<std::string> trace = Trace();
  const bool failed =
      std::find(trace.begin(), trace.end(),
                "==>Send get device status cmd fail return") != trace.end();
  // With more than 11 failures, the job reaches the status failure line, shows the failed text and
  // still unlocks the control pipe.
  if (failures > 11) {
    EXPECT_TRUE(failed);
    EXPECT_EQ(rows_.LastTextOf(0), kFwFailed);
    EXPECT_EQ(rows_.OutcomeOf(0), JobOutcome::kFailed);
    EXPECT_FALSE(engine().State().control_pipe_locked);
  } else {
    EXPECT_FALSE(failed);
    EXPECT_EQ(rows_.LastTextOf(0), kSuccess);
    EXPECT_EQ(rows_.OutcomeOf(0), JobOutcome::kSucceeded);
  }
}

// The two counts on either side of the limit.
INSTANTIATE_TEST_SUITE_P(Counts, FailedPolls, ::testing::Values(11, 12));

// The pause before the firmware command when information record 1 is not
// readable over USB, or too old.
class InfoRecordPause : public UpdateTransfer,
                        public ::testing::WithParamInterface<std::uint32_t> {};

// Sets information record 1 to the parameter, then times the gap between the job's connection for
// the firmware command and the sending of that command.
TEST_P(InfoRecordPause, Lasts20SecondsWhenTheRecordFails) {
  const std::uint32_t value = GetParam();
  engine().UpdateState(
      [value](sim::ScannerState& s) { s.info_record1_value = value; });
  StartTimeline(ImageRefused());  // ends the job after the pause
  RunJob(Transport::kTcp);

  const std::vector<TracedLine> trace = TraceWithTicks();
  // Searches from index from and returns trace.size() when the line is missing. A missing earlier
  // line makes every later search return trace.size() as well.
  const auto find = [&](std::string_view text, std::size_t from) {
    for (std::size_t i = from; i < trace.size(); ++i) {
      if (trace[i].text == text) return i;
    }
    return trace.size();
  };
  const std::size_t start = find("==>Start update fw function", 0);
  const std::size_t opened = find("==>Open connect finish", start);
  const std::size_t command = find("==>Send cmd no data start", opened);
  // Because of that, this one assertion catches any of the three lines being missing.
  ASSERT_LT(command, trace.size());
  // The ticks between the open's finish and the command's start. Per the test name, 20000 of them
  // are 20 seconds.
  const std::uint32_t paused = trace[command].tick - trace[opened].tick;
  // Below 35, the job pauses for at least 20000 ticks. At 35 or more, the command follows without
  // that pause.
  if (value < 35) {
    EXPECT_GE(paused, 20000u);
  } else {
    EXPECT_LT(paused, 20000u);
  }
}

// 34 and 35 lie on either side of the threshold.
INSTANTIATE_TEST_SUITE_P(Values, InfoRecordPause, ::testing::Values(34u, 35u));

}  // namespace
}  // namespace refloq::update::testing

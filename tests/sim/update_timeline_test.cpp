// The simulator's update timeline on its own: the image taken, progress
// rising, the restart with no answer, and the return at another address
// with the same UUID.
#include "sim/update_timeline.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "link/device_connection.h"
#include "platform/clock.h"
#include "protocol/command_catalogue.h"
#include "protocol/command_routines.h"
#include "protocol/run_command.h"
#include "sim/tcp_front_end.h"
#include "tests/sim/support/simulated_scanner.h"

namespace refloq::sim {
namespace {

namespace p = protocol;

// Sends FIRMWARE_TRANSFER 257 with `image`; the reply after the data.
bool SendImage(const link::DeviceAddress& address,
               const std::vector<std::uint8_t>& image, p::StatusReply& reply) {
  // The block length is the image size, so the whole image goes in the one data-out phase.
  const p::CommandBlockBytes block =
      p::BuildCommandBlock(p::kFirmwareTransferUpdate.WithLength(
          static_cast<std::uint32_t>(image.size())));
  p::CommandBuffers buffers;
  // The reply buffer is the caller's, so the test can decode the status sent after the data.
  buffers.reply = reply.data();
  buffers.data_out = image.data();
  return p::RunCommandOnce(address, block, buffers).ok();
}

p::sKestoDeviceStatus StatusAt(const link::DeviceAddress& address,
                               bool& answered) {
  p::StatusReply reply{};
  // reply stays zeroed when no answer comes, so the decoded status is then all zero and only
  // answered tells the cases apart.
  answered = p::ReadDeviceStatus(address, reply).ok();
  return p::DecodeDeviceStatus(reply.data());
}

class Timeline : public ::testing::Test {
 protected:
  // Time is compressed before the front end starts; first_port_ points the link at the port first_
  // got from the system for port 0.
  void SetUp() override {
    platform::Clock::SetScale(testing::kTestTimeScale);
    ASSERT_TRUE(first_.Start());
    first_port_.emplace(first_.port());
  }
  void TearDown() override {
    // The timeline goes first, because its on_return touches first_ and second_ and must not run
    // while they stop; the scale returns to 1.0 for later tests.
    timeline_.reset();
    if (second_) second_->Stop();
    first_.Stop();
    platform::Clock::SetScale(1.0);
  }

  DeviceEngine engine_;
  TcpFrontEnd first_{engine_, {127, 0, 0, 2}, 0};
  std::optional<TcpFrontEnd> second_;
  std::optional<UpdateTimeline> timeline_;
  std::optional<link::ScopedScannerTcpPort> first_port_;
};

TEST_F(Timeline, UpdatesRestartsAndReturnsAtAnotherAddress) {
  UpdateTimelineOptions options;
  // Progress climbs by 50 every 2000 scaled ms, so the first status in kUpdating shows at least
  // 50.
  options.progress_step = 50;
  options.progress_step_ms = 2000;
  options.done_ms = 2000;
  options.restart_ms = 4000;
  options.on_return = [this] {
    first_.Stop();
    second_.emplace(engine_, platform::Ipv4Address{127, 0, 0, 3},
                    first_.port());
    EXPECT_TRUE(second_->Start());
  };
  timeline_.emplace(engine_, options);
  // Copied before the update, to check that the scanner comes back with the same UUID.
  const std::string uuid = engine_.State().uuid_text;

  bool answered = false;
  EXPECT_EQ(StatusAt("127.0.0.2", answered).wFWInfo, p::SCANNER_STATUS_READY);
  const std::vector<std::uint8_t> image(100000, 0x5A);
  p::StatusReply reply{};
  ASSERT_TRUE(SendImage("127.0.0.2", image, reply));
  EXPECT_EQ(p::DecodeDeviceStatus(reply.data()).dwLastErr, 0u);
  ASSERT_EQ(engine_.State().images.size(), 1u);
  EXPECT_EQ(engine_.State().images[0].length, image.size());

  ASSERT_TRUE(timeline_->WaitForPhase(TimelinePhase::kUpdating, 10000));
  const p::sKestoDeviceStatus updating = StatusAt("127.0.0.2", answered);
  EXPECT_TRUE(answered);
  EXPECT_EQ(updating.wFWInfo, p::SCANNER_STATUS_UPDATING);
  EXPECT_GE(updating.bProgress, 50);

  ASSERT_TRUE(timeline_->WaitForPhase(TimelinePhase::kDone, 10000));
  const p::sKestoDeviceStatus done = StatusAt("127.0.0.2", answered);
  EXPECT_EQ(done.wFWInfo, p::SCANNER_STATUS_READY);
  EXPECT_EQ(done.bProgress, 0);

  ASSERT_TRUE(timeline_->WaitForPhase(TimelinePhase::kRestarting, 10000));
  // While restarting, nothing answers at the old address.
  StatusAt("127.0.0.2", answered);
  EXPECT_FALSE(answered);

  ASSERT_TRUE(timeline_->WaitForPhase(TimelinePhase::kBack, 20000));
  EXPECT_EQ(StatusAt("127.0.0.3", answered).wFWInfo, p::SCANNER_STATUS_READY);
  EXPECT_TRUE(answered);
  EXPECT_EQ(p::ReadDeviceUuid("127.0.0.3"), uuid);
  StatusAt("127.0.0.2", answered);
  EXPECT_FALSE(answered);
}

// Information record 4 as the scanner reports it after its return: the
// version it was given, else the one it had (a second run finds it current
// only in the first case).
TEST_F(Timeline, VersionAfterTheReturn) {
  // Each row starts a fresh timeline and resets status, with version 2.30 before the run.
  const struct {
    const char* name;
    std::optional<std::uint32_t> version_after_update;
    std::uint32_t reported;
  } rows[] = {
      {"no version given", std::nullopt, p::MakeVersion(2, 30)},
      {"2.31 given", p::MakeVersion(2, 31), p::MakeVersion(2, 31)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    timeline_.reset();
    engine_.UpdateState([](ScannerState& s) {
      s.status = {};
      s.firmware_info.version = p::MakeVersion(2, 30);
    });
    UpdateTimelineOptions options;
    options.progress_step = 100;
    options.done_ms = 1000;
    options.restart_ms = 1000;
    options.version_after_update = row.version_after_update;
    timeline_.emplace(engine_, options);
    p::StatusReply reply{};
    ASSERT_TRUE(
        SendImage("127.0.0.2", std::vector<std::uint8_t>(64, 1), reply));
    ASSERT_TRUE(timeline_->WaitForPhase(TimelinePhase::kBack, 20000));
    p::FirmwareInfoRecord record{};
    ASSERT_TRUE(p::ReadFirmwareInfo("127.0.0.2", record));
    EXPECT_EQ(p::DecodeFirmwareInfo(record).version, row.reported);
  }
}

TEST_F(Timeline, AnErrorAfterTheImageStartsNoUpdate) {
  UpdateTimelineOptions options;
  // The image reply carries this error; the timeline then does not reach kUpdating within 5000 ms,
  // and status stays ready.
  options.image_reply_error = 0x7001;
  timeline_.emplace(engine_, options);
  p::StatusReply reply{};
  ASSERT_TRUE(SendImage("127.0.0.2", std::vector<std::uint8_t>(64, 1), reply));
  EXPECT_EQ(p::DecodeDeviceStatus(reply.data()).dwLastErr, 0x7001u);
  EXPECT_FALSE(timeline_->WaitForPhase(TimelinePhase::kUpdating, 5000));
  EXPECT_EQ(engine_.State().status.wFWInfo, p::SCANNER_STATUS_READY);
}

}  // namespace
}  // namespace refloq::sim

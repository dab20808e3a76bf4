// `recover` and the recovery-mode job of `update`: the USB scanner in
// recovery mode gets the image of the run, the program's own container
// (resource BINARY 139, made here from a payload whose checksum holds) or
// the package of --package.
#include <gtest/gtest.h>

#include <optional>

#include "cli/exit_code.h"
#include "firmware/container_writer.h"
#include "firmware/firmware_sum.h"
#include "platform/resources.h"
#include "protocol/byte_order.h"
#include "protocol/command_catalogue.h"
#include "sim/digest.h"
#include "sim/recovery_timeline.h"
#include "tests/cli/support/cli_runner.h"
#include "tests/cli/support/package_file.h"
#include "tests/sim/support/simulated_scanner.h"
#include "tests/update/support/scripted_service_control.h"

namespace refloq::cli {
namespace {

using testing::JsonLines;
using testing::Lines;
using testing::PackageFile;

// The line `recover` prints last when the image went through; the success test compares it with
// the final output line.
const char kRecovered[] = "USB\tRecover FW Success, Please Reboot Device.";

class RecoveryCommands : public ::testing::Test {
 protected:
  // Every test of the fixture starts from one payload, its SHA-256 and its container, so a test
  // can tell afterwards which image the scanner received.
  RecoveryCommands() {
    // Recover FW sends only an image whose checksum holds, and that covers
    // the checksum region.
    std::vector<std::uint8_t> payload(firmware::kSumRegionSize + 3);
    // Fills the payload with the pattern i * 7 + 1, cut to a byte, so neighbouring bytes differ;
    // byte 37, for instance, is 260 mod 256 = 4.
    for (std::size_t i = 0; i < payload.size(); ++i) {
      payload[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    // Zeroing the checksum word first keeps the pattern bytes at that offset out of the sum the
    // next statement negates.
    protocol::StoreLe32(payload.data() + firmware::kSumWordOffset, 0);
    // The unsigned subtraction wraps modulo 2^32, so a region sum of 5 stores 0xFFFFFFFB.
    protocol::StoreLe32(payload.data() + firmware::kSumWordOffset,
                        0u - firmware::SumRegion(payload));
    // The hash is taken of the bare payload, not the container, because the received images are
    // compared with it.
    builtin_sha256_ = sim::Sha256Hex(payload);
    container_ = firmware::PackFirmwareContainer(payload);
    // Sets the platform clock's scale for the runs of every test of this fixture.
    platform::Clock::SetScale(100.0);
  }

  // The container is registered under the firmware-container resource id only while resource_
  // holds it; resetting resource_ takes it away again.
  void EmbedContainer() {
    resource_.emplace(platform::kFirmwareContainerResourceId, container_);
  }
  // Puts the simulated scanner into recovery mode with default timeline options; the optional
  // keeps the timeline alive until the fixture ends.
  void EnterRecovery() {
    recovery_.emplace(scanner_.engine(), sim::RecoveryTimelineOptions{});
  }
  // Returns a copy of the images the simulated engine has received so far.
  std::vector<sim::ReceivedImage> Images() {
    return scanner_.engine().State().images;
  }
  testing::CliResult Run(const std::vector<std::string>& args) {
    return testing::RunCli(args);
  }

  sim::testing::SimulatedScanner scanner_;
  std::vector<std::uint8_t> container_;
  std::string builtin_sha256_;
  std::optional<platform::ScopedBinaryResource> resource_;
  std::optional<sim::RecoveryTimeline> recovery_;
  // An empty script for the service control, installed by service_override_ for the fixture's
  // lifetime; declared after services_, so it is built after it and destroyed before it.
  update::testing::ScriptedServiceControl services_{{}};
  const platform::ScopedServiceControl service_override_{services_};
};

TEST_F(RecoveryCommands, RecoverWritesTheBuiltInImageAndSaysToReboot) {
  EmbedContainer();
  EnterRecovery();
  const auto result = Run({"recover"});
  EXPECT_EQ(result.code, kExitDone) << result.out << result.err;
  const auto lines = Lines(result.out);
  // At least four lines are needed: Ready, Starting Update., 100% and the closing line.
  ASSERT_GE(lines.size(), 4u) << result.out;
  EXPECT_EQ(lines.front(), "USB\tReady");
  EXPECT_NE(result.out.find("USB\tStarting Update.\n"), std::string::npos);
  EXPECT_NE(result.out.find("USB\t100%\n"), std::string::npos);
  EXPECT_EQ(lines.back(), kRecovered);
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  // `recover` sends with the recovery-image parameter, not the recovery-mode one that `update`
  // uses below.
  EXPECT_EQ(images[0].wParameter, protocol::FIRMWARE_TRANSFER_RECOVERY_IMAGE);
  EXPECT_EQ(images[0].sha256, builtin_sha256_);
}

// Two failures, each exiting with kExitFailed: a scanner that is not in recovery mode, and a
// program with no container of its own.
TEST_F(RecoveryCommands, RecoverFailuresExitWithOne) {
  {
    // Ready, not in recovery mode.
    EmbedContainer();
    const auto result = Run({"--json", "recover"});
    EXPECT_EQ(result.code, kExitFailed);
    const auto objects = JsonLines(result.out);
    ASSERT_FALSE(objects.empty());
    EXPECT_EQ(objects.back().at("text"),
              "This Device is not in Recovery Mode.");
    EXPECT_EQ(objects.back().at("stage"), "recover");
    // Drops the container so that the second block runs without one.
    resource_.reset();
  }
  {
    // The test program carries no container of its own.
    EnterRecovery();
    const auto result = Run({"recover"});
    EXPECT_EQ(result.code, kExitFailed);
    EXPECT_EQ(Lines(result.out).back(),
              "USB\tFW File is Missing, FW Update Aborted.");
  }
  // Neither failure sends an image to the scanner.
  EXPECT_TRUE(Images().empty());
}

TEST_F(RecoveryCommands, UpdateRunsTheRecoveryModeJobForUsbInRecoveryMode) {
  EmbedContainer();
  EnterRecovery();
  // The package, not the built-in container, is what `update` sends here; the hash check below
  // proves it.
  PackageFile package;  // the run's image, for the recovery too
  const auto result = Run({"update", "--package", package.path(), "USB"});
  EXPECT_EQ(result.code, kExitDone) << result.out << result.err;
  const auto lines = Lines(result.out);
  ASSERT_GE(lines.size(), 2u);
  // For a scanner in recovery mode, the first line is the recovery-mode status text and the last
  // is Success.
  EXPECT_EQ(lines.front(), "USB\tRecovery Mode, click the RecoverFW Button.");
  EXPECT_EQ(lines.back(), "USB\tSuccess.");
  const auto images = Images();
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].wParameter, protocol::FIRMWARE_TRANSFER_RECOVERY_MODE);
  EXPECT_EQ(images[0].sha256, package.sha256());
}

}  // namespace
}  // namespace refloq::cli

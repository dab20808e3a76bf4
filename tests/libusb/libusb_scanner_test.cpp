// refloq-cli and the link on Linux through the libusb driver, against
// scanners of the simulator that umockdev presents as USB devices: every
// transfer goes through libusb and the kernel's usbfs requests.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "cli/exit_code.h"
#include "firmware/container_writer.h"
#include "firmware/firmware_sum.h"
#include "link/device_connection.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "platform/posix/libusb_driver.h"
#include "platform/resources.h"
#include "protocol/byte_order.h"
#include "protocol/command_catalogue.h"
#include "sim/device_engine.h"
#include "sim/digest.h"
#include "sim/image_check.h"
#include "sim/recovery_timeline.h"
#include "sim/update_timeline.h"
#include "sim/usb_front_end.h"
#include "tests/cli/support/cli_runner.h"
#include "tests/cli/support/package_file.h"
#include "tests/libusb/emulated_usb_bus.h"
#include "tests/update/support/scripted_service_control.h"

namespace refloq::libusb_testing {
namespace {

using cli::testing::CliResult;
using cli::testing::Lines;
using cli::testing::PackageFile;

// Gentle enough that a sanitizer build moves each transfer well inside
// the scaled waits.
constexpr double kTimeScale = 50.0;

class LibusbScanner : public ::testing::Test {
 protected:
  LibusbScanner() { platform::Clock::SetScale(kTimeScale); }
  ~LibusbScanner() override { platform::SetScannerUsbIdentity({}); }

  void SetUp() override {
    ASSERT_TRUE(EmulatedUsbBus::Preloaded())
        << "run through ctest: umockdev's preload library is needed";
  }

  // Plugs in a scanner answered by `engine`.
  EmulatedScanner& Plug(sim::DeviceEngine& engine,
                        EmulatedScannerSetup setup = {}) {
    const int side_index = next_side_index_++;
    sim_usb_.Attach(side_index, &engine);
    return bus_.Add(setup, sim_usb_, side_index);
  }
  // The libusb driver becomes the process's, seeing the devices plugged
  // in so far.
  void UseLibusb() {
    driver_ = std::make_unique<platform::LibusbDriver>();
    driver_override_.emplace(*driver_);
  }

  CliResult Run(const std::vector<std::string>& args) {
    return cli::testing::RunCli(args);
  }
  std::string Console() {
    std::lock_guard lock(console_mutex_);
    return console_;
  }
  static int BlocksReceived(sim::DeviceEngine& engine) {
    int blocks = 0;
    for (const sim::WireEntry& entry : engine.Record()) {
      if (entry.kind == sim::WireEntry::Kind::kBlock) ++blocks;
    }
    return blocks;
  }
  // An update of "USB" whose image does not get through: the job ends
  // with its text, the link says why on the console.
  void ExpectTheImageNotSent(const PackageFile& package,
                             const std::string& console_text) {
    const CliResult result =
        Run({"update", "--package", package.path(), "USB"});
    EXPECT_EQ(result.code, cli::kExitFailed) << result.out << result.err;
    const auto lines = Lines(result.out);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "USB\tSend FW Failed, FW Update Aborted.");
    EXPECT_NE(Console().find(console_text), std::string::npos) << Console();
    EXPECT_TRUE(engine_.State().images.empty()) << "no whole image arrived";
  }
  static void PermitUpdate(sim::DeviceEngine& engine) {
    engine.UpdateState(
        [](sim::ScannerState& s) { s.downgrade_permission = 1; });
  }

  // Destroyed in reverse: the driver first, then the bus, then the
  // simulator's devices and engines.
  sim::DeviceEngine engine_;
  sim::UsbFrontEnd sim_usb_;
  EmulatedUsbBus bus_;
  std::unique_ptr<platform::LibusbDriver> driver_;
  std::optional<platform::ScopedStillImageDriver> driver_override_;
  update::testing::ScriptedServiceControl services_{{}};
  const platform::ScopedServiceControl service_override_{services_};
  int next_side_index_ = 0;

 private:
  std::mutex console_mutex_;
  std::string console_;
  const platform::ScopedConsoleCapture console_capture_{
      [this](std::string_view text) {
        std::lock_guard lock(console_mutex_);
        console_ += text;
      }};
};

TEST_F(LibusbScanner, StatusOfTheUsbScanner) {
  Plug(engine_);
  UseLibusb();
  const CliResult result = Run({"status", "USB"});
  EXPECT_EQ(result.code, cli::kExitDone) << result.out << result.err;
  EXPECT_EQ(result.out, "USB\tReady\n");
  EXPECT_GT(BlocksReceived(engine_), 0);
}

// The kernel driver gives the interface up while the link holds the
// scanner and has it back once the link lets go.
TEST_F(LibusbScanner, KernelDriverIsDetachedWhileHeldAndAttachedAfter) {
  EmulatedScanner& scanner = Plug(engine_);
  UseLibusb();
  ASSERT_TRUE(scanner.KernelDriverBound());
  link::DeviceConnection connection;
  link::InitConnection(connection);
  ASSERT_TRUE(link::OpenConnection(connection, "USB")) << Console();
  EXPECT_FALSE(scanner.KernelDriverBound());
  EXPECT_EQ(scanner.Claims(), 1);
  link::CloseConnection(connection).Ignore();
  EXPECT_TRUE(scanner.KernelDriverBound());
}

TEST_F(LibusbScanner, UpdateOverUsbEndsInSuccessWithTheImageIntact) {
  Plug(engine_);
  UseLibusb();
  PermitUpdate(engine_);
  sim::UpdateTimeline timeline(engine_, {});
  PackageFile package;
  const CliResult result = Run({"update", "--package", package.path(), "USB"});
  EXPECT_EQ(result.code, cli::kExitDone) << result.out << result.err;
  const auto lines = Lines(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front(), "USB\tReady");
  EXPECT_EQ(lines.back(), "USB\tSuccess.");
  const sim::ImageVerdict verdict =
      sim::JudgeReceivedImages("USB", engine_.State(), package.sha256());
  EXPECT_TRUE(verdict.intact) << verdict.text;
}

// The program's own container, for the recovery paths: Recover FW sends
// only an image whose checksum holds and that covers the checksum region.
class LibusbRecovery : public LibusbScanner {
 protected:
  LibusbRecovery() {
    payload_.resize(firmware::kSumRegionSize + 3);
    for (std::size_t i = 0; i < payload_.size(); ++i) {
      payload_[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    protocol::StoreLe32(payload_.data() + firmware::kSumWordOffset, 0);
    protocol::StoreLe32(payload_.data() + firmware::kSumWordOffset,
                        0u - firmware::SumRegion(payload_));
    container_ = firmware::PackFirmwareContainer(payload_);
    resource_.emplace(platform::kFirmwareContainerResourceId, container_);
    recovery_.emplace(engine_, sim::RecoveryTimelineOptions{});
  }
  ~LibusbRecovery() override { recovery_.reset(); }

  void ExpectOneImage(std::uint16_t parameter, const std::string& sha256) {
    const auto images = engine_.State().images;
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].wParameter, parameter);
    EXPECT_EQ(images[0].sha256, sha256);
  }

  std::vector<std::uint8_t> payload_;
  std::vector<std::uint8_t> container_;
  std::optional<platform::ScopedBinaryResource> resource_;
  std::optional<sim::RecoveryTimeline> recovery_;
};

TEST_F(LibusbRecovery, UpdateRunsTheRecoveryModeJob) {
  Plug(engine_);
  UseLibusb();
  PackageFile package;  // the run's image, which the recovery job sends
  const CliResult result = Run({"update", "--package", package.path(), "USB"});
  EXPECT_EQ(result.code, cli::kExitDone) << result.out << result.err;
  const auto lines = Lines(result.out);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.front(), "USB\tRecovery Mode, click the RecoverFW Button.");
  EXPECT_EQ(lines.back(), "USB\tSuccess.");
  ExpectOneImage(protocol::FIRMWARE_TRANSFER_RECOVERY_MODE, package.sha256());
}

TEST_F(LibusbRecovery, RecoverWritesTheBuiltInImage) {
  Plug(engine_);
  UseLibusb();
  const CliResult result = Run({"recover"});
  EXPECT_EQ(result.code, cli::kExitDone) << result.out << result.err;
  const auto lines = Lines(result.out);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "USB\tRecover FW Success, Please Reboot Device.");
  ExpectOneImage(protocol::FIRMWARE_TRANSFER_RECOVERY_IMAGE,
                 sim::Sha256Hex(payload_));
}

// Unplugged while the image goes out: the job fails with its text, the
// link says why, and nothing waits for a device that is gone.
TEST_F(LibusbScanner, ScannerUnpluggedDuringTheImageFailsTheJob) {
  EmulatedScanner& scanner = Plug(engine_);
  UseLibusb();
  PermitUpdate(engine_);
  sim::UpdateTimeline timeline(engine_, {});
  PackageFile package;  // 4103 bytes: the cut falls inside the image
  scanner.UnplugAfterOutBytes(2048);
  ExpectTheImageNotSent(package, "USB device disconnected!!");
}

// A scanner that stops taking the image fails the write after one wait
// instead of holding the job.
TEST_F(LibusbScanner, AScannerThatStopsReadingFailsTheImageWrite) {
  Plug(engine_);
  UseLibusb();
  PermitUpdate(engine_);
  sim::UpdateTimeline timeline(engine_, {});
  sim::Fault stall;
  stall.command = protocol::FIRMWARE_TRANSFER;
  stall.phase = sim::FaultPhase::kDataFromHost;
  stall.action = sim::FaultAction::kStall;
  stall.stall_ms = 600000;
  engine_.AddFault(stall);
  PackageFile package;
  ExpectTheImageNotSent(package, "USB timeout error!!");
}

// Two scanners: the one first in bus order (bus, then port) is "USB",
// whatever the order they were plugged in or their device numbers; a
// device of another vendor is no scanner.
TEST_F(LibusbScanner, TheScannerOnTheLowerPortIsOpened) {
  sim::DeviceEngine later;
  sim::DeviceEngine foreign;
  EmulatedScannerSetup port2;
  port2.port = 2;
  port2.address = 3;
  EmulatedScannerSetup port1;
  port1.port = 1;
  port1.address = 9;
  EmulatedScannerSetup other_vendor;
  other_vendor.port = 0;
  other_vendor.address = 2;
  other_vendor.vendor_id = 0x1234;
  Plug(later, port2);
  Plug(engine_, port1);
  Plug(foreign, other_vendor);
  UseLibusb();
  const CliResult result = Run({"status", "USB"});
  EXPECT_EQ(result.out, "USB\tReady\n") << result.err;
  EXPECT_GT(BlocksReceived(engine_), 0);
  EXPECT_EQ(BlocksReceived(later), 0);
  EXPECT_EQ(BlocksReceived(foreign), 0);
}

TEST_F(LibusbScanner, NoPermissionNamesTheNodeAndTheUdevRule) {
  EmulatedScanner& scanner = Plug(engine_);
  scanner.DenyAccess();
  UseLibusb();
  CliResult result;
  {
    ScopedFilePermissionsApply as_a_user;
    result = Run({"status", "USB"});
  }
  EXPECT_EQ(result.code, cli::kExitFailed);
  EXPECT_EQ(BlocksReceived(engine_), 0);
  const std::string expected =
      "No permission to open the USB device " + scanner.node() +
      "!! Install the udev rule /etc/udev/rules.d/70-refloq-scanner.rules";
  EXPECT_NE(Console().find(expected), std::string::npos) << Console();
}

TEST_F(LibusbScanner, AScannerHeldByAnotherProgramIsBusy) {
  EmulatedScanner& scanner = Plug(engine_);
  UseLibusb();
  platform::LibusbDriver other_program;
  const auto held = other_program.Open(0);
  ASSERT_NE(held, nullptr);
  const CliResult result = Run({"status", "USB"});
  EXPECT_EQ(result.code, cli::kExitFailed);
  EXPECT_NE(Console().find("USB device " + scanner.node() +
                           " is in use by another program!!"),
            std::string::npos)
      << Console();
}

// The scanner's ids come from the settings: a scanner with other ids is
// found only once they are set.
TEST_F(LibusbScanner, TheIdsChosenInTheSettingsPickTheScanner) {
  EmulatedScannerSetup setup;
  setup.vendor_id = 0x1234;
  setup.product_id = 0x5678;
  Plug(engine_, setup);
  engine_.UpdateState([](sim::ScannerState& s) {
    s.usb_vendor_id = 0x1234;
    s.usb_product_id = 0x5678;
  });
  UseLibusb();
  EXPECT_EQ(Run({"status", "USB"}).code, cli::kExitFailed);
  platform::SetScannerUsbIdentity({0x1234, 0x5678});
  const CliResult result = Run({"status", "USB"});
  EXPECT_EQ(result.out, "USB\tReady\n") << result.err;
}

}  // namespace
}  // namespace refloq::libusb_testing

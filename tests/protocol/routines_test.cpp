// The command routines and RunCommand against the simulated scanner, over
// TCP and over the in-process USB device.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "link/device_connection.h"
#include "protocol/command_catalogue.h"
#include "protocol/command_routines.h"
#include "protocol/lock_key.h"
#include "protocol/run_command.h"
#include "tests/sim/support/simulated_scanner.h"

namespace refloq::protocol {
namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::Fault;
using sim::FaultAction;
using sim::FaultPhase;
using sim::WireEntry;

// Scaled; the data of a TRANSFER_WRITE command may still be on its way
// when the host's last phase returns.
constexpr std::uint32_t kWait = 100000;

// Fixture parameterised on the transport: true picks the USB address and false the scanner's TCP
// address. Both reach the same scanner_, so tests seed and inspect one engine whichever front end
// carries the exchange.
class Routines : public ::testing::TestWithParam<bool> {
 protected:
  bool usb() const { return GetParam(); }
  link::DeviceAddress address() const {
    return usb() ? link::DeviceAddress::Usb()
                 : sim::testing::SimulatedScanner::TcpAddress();
  }
  sim::DeviceEngine& engine() { return scanner_.engine(); }

  sim::testing::SimulatedScanner scanner_;
};

// Runs every TEST_P twice, once per transport, and names the runs Tcp and Usb instead of by
// parameter index.
INSTANTIATE_TEST_SUITE_P(Transports, Routines, ::testing::Values(false, true),
                         [](const auto& param_info) {
                           return param_info.param ? "Usb" : "Tcp";
                         });

// Every catalogue command runs through its phases on one connection, the
// scanner receives the block byte for byte, and then the data.
TEST_P(Routines, EveryCatalogueCommandInItsPhaseOrder) {
  // One connection is opened once and reused for every catalogue entry, so each command must leave
  // it usable for the next one.
  link::DeviceConnection connection;
  link::InitConnection(connection);
  link::ConnectionScope scope(connection);
  ASSERT_TRUE(link::OpenConnection(connection, address()));
  for (const CatalogueEntry& entry : CommandCatalogue()) {
    SCOPED_TRACE(std::string(entry.name));
    CommandDefinition definition = entry.definition;
    // These four definitions are given a data length of 305 before the block is built, so the
    // buffers below and the data phase use that size.
    if (definition == kFirmwareTransferUpdate ||
        definition == kFirmwareTransferRecoveryImage ||
        definition == kFirmwareTransferRecoveryMode ||
        definition == kLoginFunction3) {
      definition = definition.WithLength(305);
    }
    // Clearing the record before each command makes record[0] this command's block and record[1]
    // its data, not entries left from the previous one.
    engine().ClearRecord();
    const CommandBlockBytes block = BuildCommandBlock(definition);
    // The 0x3C fill gives the outgoing data a known pattern, so the recorded data phase can be
    // compared byte for byte; data_in receives whatever the scanner sends.
    Bytes reply(108), data_in(definition.dwLength),
        data_out(definition.dwLength, 0x3C);
    ASSERT_TRUE(RunCommand(connection, block,
                           {reply.data(), data_out.data(), data_in.data()}));

    // Only the two write transfer types send a data phase from the host, so only they add a second
    // record entry after the block.
    const bool writes = definition.bTransferType == TRANSFER_WRITE ||
                        definition.bTransferType == TRANSFER_WRITE_REPLY_AFTER;
    // Waits up to kWait for the expected entry count because write data may still be arriving
    // after RunCommand returns; checking the size at once could race it.
    ASSERT_TRUE(engine().WaitForRecord(writes ? 2 : 1, kWait));
    const std::vector<WireEntry> record = engine().Record();
    ASSERT_EQ(record.size(), writes ? 2u : 1u);
    EXPECT_EQ(record[0].bytes, Bytes(block.begin(), block.end()));
    if (writes) {
      EXPECT_EQ(record[1].bytes, data_out);
      EXPECT_TRUE(record[1].complete);
    }
  }
}

TEST_P(Routines, RecordsArriveIntoTheCallersBuffers) {
  // Seeds the engine so each read below should return exactly these values, decoded from the
  // caller's own record buffer.
  engine().UpdateState([](sim::ScannerState& state) {
    state.firmware_info = {MakeVersion(2, 26), 0x18051B0A};
    state.downgrade_permission = 1;
    state.uuid_text = "{0123ABCD-0000-4000-8000-00000000CAFE}";
  });
  FirmwareInfoRecord info{};
  ASSERT_TRUE(ReadFirmwareInfo(address(), info));
  // MakeVersion(2, 26) must decode to a VersionNumber exactly equal to 2.26f, and the date stamp
  // must come back unchanged.
  EXPECT_EQ(VersionNumber(DecodeFirmwareInfo(info).version), 2.26f);
  EXPECT_EQ(DecodeFirmwareInfo(info).date_stamp, 0x18051B0Au);

  ExtendedInfoRecord extended = NewExtendedInfoRecord();
  ASSERT_TRUE(ReadExtendedInfo(address(), extended));
  EXPECT_EQ(DowngradePermission(extended), 1);

  EXPECT_EQ(ReadDeviceUuid(address()),
            "{0123ABCD-0000-4000-8000-00000000CAFE}");
}

TEST_P(Routines, StatusRepliesAreDecodedNotJudged) {
  struct Row {
    sKestoDeviceStatus status;
    bool ready;
  };
  // Each row pairs a status with the readiness expected for it. A nonzero first field makes READY
  // false, while a nonzero last field leaves READY true.
  const Row rows[] = {
      {{0, SCANNER_STATUS_READY, 0, 0}, true},
      {{1, SCANNER_STATUS_READY, 0, 0}, false},
      {{0, SCANNER_STATUS_UPDATING, 37, 0}, false},
      {{0, SCANNER_STATUS_READY, 0, 1}, true},
  };
  // Each row overwrites the engine's status before one read. The decoded reply must equal the
  // stored status exactly, and readiness is judged separately by IsReadyForUpdate.
  for (const Row& row : rows) {
    engine().UpdateState(
        [&](sim::ScannerState& state) { state.status = row.status; });
    StatusReply reply{};
    ASSERT_TRUE(ReadDeviceStatus(address(), reply));
    EXPECT_EQ(DecodeDeviceStatus(reply.data()), row.status);
    EXPECT_EQ(IsReadyForUpdate(DecodeDeviceStatus(reply.data())), row.ready);
  }
  engine().UpdateState([](sim::ScannerState& state) {
    state.status_ext = {5, 4, 1};
  });
  // The extended status {5, 4, 1} must survive the round trip through the engine and
  // DecodeDeviceStatusExt unchanged.
  StatusExtReply ext{};
  ASSERT_TRUE(ReadDeviceStatusExt(address(), ext));
  EXPECT_EQ(DecodeDeviceStatusExt(ext.data()),
            (sKestoDeviceStatusExt{5, 4, 1}));
}

TEST_P(Routines, ShellCommandTextReachesTheScanner) {
  // A shell command gives two record entries, the block and its data. The engine logs
  // kShellCommandText once, and the data must equal MakeShellCommandData byte for byte.
  ASSERT_TRUE(SendShellCommand(address()));
  EXPECT_EQ(engine().State().shell_commands,
            std::vector<std::string>{kShellCommandText});
  const std::vector<WireEntry> record = engine().Record();
  ASSERT_EQ(record.size(), 2u);
  const ShellCommandData expected = MakeShellCommandData();
  EXPECT_EQ(record[1].bytes, Bytes(expected.begin(), expected.end()));
}

// The unlock carries the very key the lock sent.
TEST_P(Routines, LockAndUnlockWithOneKey) {
  // One key is generated and sent with both commands, so the engine can match the unlock against
  // the stored lock key.
  const LockKey key = NewLockKey();
  ASSERT_TRUE(RunCommandOnce(address(), BuildCommandBlock(kRsLockScanner),
                             {.data_out = key.data()}));
  // Two entries are the lock's block and its data. The key is read only after the data has fully
  // arrived.
  ASSERT_TRUE(engine().WaitForRecord(2, kWait));
  EXPECT_EQ(engine().State().lock_key, key);
  ASSERT_TRUE(RunCommandOnce(address(), BuildCommandBlock(kRefloqUnlockScanner),
                             {.data_out = key.data()}));
  ASSERT_TRUE(engine().WaitForRecord(4, kWait));
  // After a matching unlock the stored key is gone and no unlock was refused.
  EXPECT_FALSE(engine().State().lock_key.has_value());
  EXPECT_EQ(engine().State().refused_unlocks, 0u);
  const std::vector<WireEntry> record = engine().Record();
  ASSERT_EQ(record.size(), 4u);
  // Entries 1 and 3 are the data phases of lock and unlock, so the bytes on the wire match too.
  EXPECT_EQ(record[1].bytes, record[3].bytes);
}

TEST_P(Routines, UsbInfoRecordThreshold) {
  struct Row {
    std::uint32_t value;
    bool passes;
  };
  // The threshold sits at 35: a value of 34 fails, while 35 and 36 pass.
  for (const Row& row : {Row{34, false}, Row{35, true}, Row{36, true}}) {
    engine().UpdateState([&](sim::ScannerState& state) {
      state.info_record1_value = row.value;
    });
    EXPECT_EQ(CheckUsbInfoRecord(), row.passes) << row.value;
  }
  // Always over USB, whatever the caller works with.
  const std::vector<WireEntry> record = engine().Record();
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record.back().transport, "usb");

  // Attaching nullptr at index 0 leaves no scanner there, and the check then reports failure
  // instead of passing.
  scanner_.usb().Attach(0, nullptr);
  EXPECT_FALSE(CheckUsbInfoRecord());
}

// UUID texts over TCP, where a phase cut short ends in a time-out.
TEST(RoutinesTcp, UuidTexts) {
  struct Row {
    std::string name;
    std::string uuid;
    std::optional<Fault> fault;
    std::optional<std::string> expected;  // no value: the read failed
  };
  // Forty '7' characters. A stored text longer than 40 bytes without a zero reads back cut to
  // these 40.
  const std::string forty(40, '7');
  // A missing expected value means the read failed. A close or short data phase, or a reply closed
  // midway, fails the read, while a reply split in two over TCP still succeeds.
  const Row rows[] = {
      {"braced",
       "{5CA77E55-0000-4000-8000-000000000009}",
       {},
       "{5CA77E55-0000-4000-8000-000000000009}"},
      {"40 bytes without a zero", forty + "extra", {}, forty},
      {"first byte zero", "", {}, ""},
      {"data phase cut short", forty,
       Fault{{}, {}, FaultPhase::kDataToHost, FaultAction::kClose, 20},
       std::nullopt},
      {"data phase short then silent", forty,
       Fault{{}, {}, FaultPhase::kDataToHost, FaultAction::kShort, 39},
       std::nullopt},
      {"reply closed midway", forty,
       Fault{{}, {}, FaultPhase::kReply, FaultAction::kClose, 16},
       std::nullopt},
      {"reply in two pieces", forty,
       Fault{{}, {}, FaultPhase::kReply, FaultAction::kSplit, 5}, forty},
  };
  for (const Row& row : rows) {
    // A fresh scanner per row keeps state and faults from leaking into later rows.
    sim::testing::SimulatedScanner scanner;
    scanner.engine().UpdateState(
        [&](sim::ScannerState& state) { state.uuid_text = row.uuid; });
    if (row.fault) scanner.engine().AddFault(*row.fault);
    EXPECT_EQ(ReadDeviceUuid(scanner.TcpAddress()), row.expected) << row.name;
  }
}

// Each failing phase fails the routine; none retries.
TEST(RoutinesTcp, FailuresOfAnyPhase) {
  using link::LinkCause;
  struct Row {
    std::string name;
    std::optional<Fault> fault;
    bool refuse;
    std::optional<LinkCause> cause;  // none: the routine succeeds
  };
  // A stall of 5000 on the outgoing data stays within the limit and succeeds, while a reply
  // stalled by 200000 times out. A reply carrying error code 0x7001 is still not a link failure.
  const Row rows[] = {
      {"connection refused", {}, true, LinkCause::kRefused},
      {"silent after the block",
       Fault{{}, {}, FaultPhase::kReply, FaultAction::kSilent}, false,
       LinkCause::kTimedOut},
      {"reply short",
       Fault{{}, {}, FaultPhase::kReply, FaultAction::kShort, 31}, false,
       LinkCause::kTimedOut},
      {"data out cut short",
       Fault{{}, {}, FaultPhase::kDataFromHost, FaultAction::kClose, 100},
       false, LinkCause::kClosedByPeer},
      {"data out stalled within the limit",
       Fault{{}, {}, FaultPhase::kDataFromHost, FaultAction::kStall, 0, 5000},
       false, std::nullopt},
      {"reply after the data stalled past the limit",
       Fault{{}, {}, FaultPhase::kReply, FaultAction::kStall, 0, 200000}, false,
       LinkCause::kTimedOut},
      {"reply carries an error code",
       Fault{{}, {}, FaultPhase::kReply, FaultAction::kErrorCode, 0, 0, 0x7001},
       false, std::nullopt},
  };
  for (const Row& row : rows) {
    sim::testing::SimulatedScanner scanner;
    scanner.engine().SetRefuseConnections(row.refuse);
    if (row.fault) scanner.engine().AddFault(*row.fault);
    // failure() is compared with the expected cause. The cause is empty when the shell command
    // succeeds.
    EXPECT_EQ(SendShellCommand(scanner.TcpAddress()).failure(), row.cause)
        << row.name;
    // With connections refused, the status and UUID routines fail in the same way. The status read
    // reports kRefused, and the UUID read gives no value.
    if (row.refuse) {
      StatusReply reply{};
      EXPECT_EQ(ReadDeviceStatus(scanner.TcpAddress(), reply),
                Fail(LinkCause::kRefused));
      EXPECT_EQ(ReadDeviceUuid(scanner.TcpAddress()), std::nullopt);
    }
  }
}

// Over USB a fixed reply must come in one read.
TEST(RoutinesUsb, SplitReplyFails) {
  sim::testing::SimulatedScanner scanner;
  // The fault targets only GET_DEVICE_STATUS, splits its reply after 10 bytes, and applies once
  // because its count is 1.
  scanner.engine().AddFault({GET_DEVICE_STATUS,
                             {},
                             FaultPhase::kReply,
                             FaultAction::kSplit,
                             10,
                             0,
                             0,
                             /*count=*/1});
  StatusReply reply{};
  EXPECT_FALSE(ReadDeviceStatus("USB", reply));
  EXPECT_TRUE(ReadDeviceStatus("USB", reply));  // the fault was used up
}

}  // namespace
}  // namespace refloq::protocol

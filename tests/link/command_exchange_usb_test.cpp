// The link operations over a scripted still-image device: each case gives
// the device's script, the operation, its result and the console text.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "link/command_exchange.h"
#include "link/link_messages.h"
#include "link/trace.h"
#include "tests/link/link_fixture.h"
#include "tests/link/support/scripted_usb_device.h"

namespace refloq::link::testing {
namespace {

using platform::UsbWriteResult;
using platform::UsbWriteStatus;

// Picks which link operation the Case test runs; only kSendData and kReceive read UsbCase::length.
enum class Op { kExchange, kExchangeLong, kCommandOnly, kSendData, kReceive };

// One row of the table: the scripted device's write results and reads are queued and used in
// order, and the row gives the expected failure cause and the console text that PrintLinkFailure
// produces afterwards.
struct UsbCase {
  const char* name;
  Op op;
  // For kSendData this is the number of bytes sent, filled with 0x40. For kReceive it is the
  // number of bytes asked for.
  std::uint32_t length;  // data phases
  std::vector<UsbWriteResult> writes;
  std::vector<UsbRead> reads;
  std::optional<LinkCause> cause;  // none: the operation succeeds
  const char* console;
  // Compared with script_->read_calls. The time-limit rows pass -1 because their count depends on
  // the clock. ReceiveAfter1000FailedReads expects 1001: the 1000 refused reads plus one that
  // brings all 20 bytes.
  int read_calls;  // -1: not checked
  // Cases that run into a time limit run the clock fast; the others keep
  // real time so a busy machine cannot push them past a limit.
  double scale = 1.0;
};

// The device sends these and the Case test compares them with the start of the buffer: 32 bytes
// for kExchange, 108 for kExchangeLong. kBlock is the 16-byte command that every non-data write
// must carry.
const std::vector<std::uint8_t> kReply = Bytes(32, 0x80);
const std::vector<std::uint8_t> kLongReply = Bytes(108, 0x10);
const std::vector<std::uint8_t> kBlock = Bytes(16, 0x30);

class UsbExchange : public LinkTest,
                    public ::testing::WithParamInterface<UsbCase> {
 protected:
  // The device is added at index 0 before the USB open so that the open finds it. The trace
  // observer is attached only after the open, so only trace lines from the operation under test
  // are counted.
  void SetUp() override {
    LinkTest::SetUp();
    script_ = driver_.AddDevice(0);
    ASSERT_TRUE(OpenConnection(connection_, "USB"));
    trace_observer_.emplace([this](std::string_view) { ++trace_lines_; });
  }

  ScriptedUsbDriver driver_;
  std::shared_ptr<UsbScript> script_;
  std::atomic<int> trace_lines_{0};
  // The lines after the open only.
  std::optional<ScopedTraceObserver> trace_observer_;
};

TEST_P(UsbExchange, Case) {
  const UsbCase& c = GetParam();
  // Set before the operation, because the command and data limits are measured on the platform
  // clock.
  platform::Clock::SetScale(c.scale);
  // The rows show how an empty queue behaves. With no scripted write, the write completes, as in
  // SendDataInOneWrite. With no scripted read, the read brings nothing, as in
  // EndlessEmptyReadsFailAtTheLimit.
  script_->writes_to_come.assign(c.writes.begin(), c.writes.end());
  script_->reads_to_come.assign(c.reads.begin(), c.reads.end());
  // Prefilled with 0xEE so that bytes the link never wrote cannot match the expected reply. It
  // holds at least 108 bytes so that ExchangeCommandLong fits even when length is 0.
  std::vector<std::uint8_t> buffer(c.length > 108 ? c.length : 108, 0xEE);
  const std::vector<std::uint8_t> data = Bytes(c.length, 0x40);

  // Starts as a failure, so a case whose op reaches no branch cannot pass as a success.
  LinkStatus result = Fail(LinkCause::kIoError);
  switch (c.op) {
    case Op::kExchange:
      result = ExchangeCommand(connection_, kBlock.data(), buffer.data());
      break;
    case Op::kExchangeLong:
      result = ExchangeCommandLong(connection_, kBlock.data(), buffer.data());
      break;
    case Op::kCommandOnly:
      result = SendCommandOnly(connection_, kBlock.data());
      break;
    case Op::kSendData:
      result = SendData(connection_, data.data(), c.length, "", 0);
      break;
    case Op::kReceive:
      result = ReceiveData(connection_, buffer.data(), c.length, "", 0);
      break;
  }
  // The link only records its diagnosis; the caller prints it.
  EXPECT_EQ(Console(), "");
  // Prints the diagnosis recorded during the operation. This is not always text: EventNotCreated
  // fails with kIoError yet expects an empty console.
  PrintLinkFailure(connection_);
  // failure() is compared as an optional, so success rows pass only when it holds no cause.
  EXPECT_EQ(result.failure(), c.cause);
  EXPECT_EQ(Console(), c.console);
  // Skipped for rows with -1, where the number of reads before the limit varies.
  if (c.read_calls >= 0) {
    EXPECT_EQ(script_->read_calls, c.read_calls);
  }
  EXPECT_EQ(trace_lines_.load(), 0);  // no USB path traces

  // What went out: one write of the block, or of the data.
  ASSERT_FALSE(script_->writes.empty() && c.op != Op::kReceive);
  if (c.op == Op::kSendData) {
    // The data leaves in a single write of its full length. In SendDataShort, 4096 of 5000 bytes
    // is reported as kShortReply, not retried.
    EXPECT_EQ(script_->writes, (std::vector<std::vector<std::uint8_t>>{data}));
  } else if (c.op != Op::kReceive) {
    EXPECT_EQ(script_->writes,
              (std::vector<std::vector<std::uint8_t>>{kBlock}));
    // Each block write passes the same wait of 1000 to the driver, whether or not a reply follows.
    EXPECT_EQ(script_->write_waits, (std::vector<std::uint32_t>{1000}));
  }
  // What came in, where the phase succeeded.
  if (!c.cause && c.op == Op::kExchange) {
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 32),
              kReply);
  }
  if (!c.cause && c.op == Op::kExchangeLong) {
    EXPECT_EQ(std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + 108),
              kLongReply);
  }
  // The receive rows feed Slice pieces of Bytes(300, 1). For example, 100 + 1 + 149 bytes in
  // ReceiveOverSeveralReads must join into the same bytes as Bytes(250, 1).
  if (!c.cause && c.op == Op::kReceive) {
    EXPECT_EQ(
        std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + c.length),
        Bytes(c.length, 1));
  }
}

// Returns the bytes from index from up to, but not including, index to, so neighbouring slices
// such as (0, 5) and (5, 20) join without gaps or overlap.
std::vector<std::uint8_t> Slice(std::uint32_t from, std::uint32_t to) {
  const auto all = Bytes(300, 1);
  return {all.begin() + from, all.begin() + to};
}

// Fields in order: whether the read call succeeds, the bytes it brings, how many times the entry
// repeats, and whether the device reports itself unplugged. The rows expect refused reads to give
// kIoError and unplugged reads kDeviceGone.
UsbRead Empty(int repeat = 1) { return {true, {}, repeat}; }
UsbRead Refused(int repeat = 1) { return {false, {}, repeat}; }
UsbRead Unplugged() { return {false, {}, 1, true}; }
UsbRead Brings(std::vector<std::uint8_t> bytes) {
  return {true, std::move(bytes), 1};
}

// A write that reports all 16 bytes of the block done.
const UsbWriteResult kDone16{UsbWriteStatus::kDone, 16};
// The empty optional: the row expects success.
constexpr std::optional<LinkCause> kOk;

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Table, UsbExchange,
    ::testing::Values(
        // Fixed replies.
        UsbCase{"ReplyInOneRead", Op::kExchange, 0, {}, {Brings(kReply)}, kOk, "", 1},
        UsbCase{"LongReplyInOneRead", Op::kExchangeLong, 0, {}, {Brings(kLongReply)}, kOk, "", 1},
        UsbCase{"ReplyAfterEmptyReads", Op::kExchange, 0, {}, {Empty(5), Brings(kReply)}, kOk, "", 6},
        UsbCase{"ReplySplitOverReads", Op::kExchange, 0, {},
                {Brings(Bytes(10, 0x80)), Brings(Bytes(22, 0x8A))},
                LinkCause::kShortReply, "Request and return USB data size not matched!!\n\n", 2},
        UsbCase{"ReplyReadRefused", Op::kExchange, 0, {}, {Refused()}, LinkCause::kIoError, "Read from USB error!!\n\n", 1},
        UsbCase{"ReplyFromAnUnpluggedDevice", Op::kExchange, 0, {}, {Unplugged()}, LinkCause::kDeviceGone, "USB device disconnected!!\n\n", 1},
        // Empty reads end at the command limit (12 s, 10 ms apart).
        UsbCase{"EndlessEmptyReadsFailAtTheLimit", Op::kExchange, 0, {}, {},
                LinkCause::kTimedOut, "USB timeout error!!\n\n", -1, kFastScale},
        // Writes.
        UsbCase{"WriteTimedOut", Op::kExchange, 0, {{UsbWriteStatus::kTimedOut, 0}}, {},
                LinkCause::kTimedOut, "USB timeout error!!\n\n", 0},
        UsbCase{"WriteRefused", Op::kCommandOnly, 0, {{UsbWriteStatus::kRefused, 0}}, {},
                LinkCause::kIoError, "Write to USB error!!\n\n", 0},
        UsbCase{"WriteResultUnavailable", Op::kExchange, 0, {{UsbWriteStatus::kResultUnavailable, 0}}, {},
                LinkCause::kIoError, "Get USB overlapped result error!!\n\n", 0},
        UsbCase{"WriteToAnUnpluggedDevice", Op::kSendData, 64, {{UsbWriteStatus::kDeviceGone, 16}}, {},
                LinkCause::kDeviceGone, "USB device disconnected!!\n\n", 0},
        UsbCase{"WriteShort", Op::kExchange, 0, {{UsbWriteStatus::kDone, 10}}, {},
                LinkCause::kShortReply, "Request and return USB data size not matched!!\n\n", 0},
        UsbCase{"EventNotCreated", Op::kSendData, 64, {{UsbWriteStatus::kEventFailed, 0}}, {}, LinkCause::kIoError, "", 0},
        UsbCase{"CommandOnly", Op::kCommandOnly, 0, {kDone16}, {}, kOk, "", 0},
        UsbCase{"SendDataInOneWrite", Op::kSendData, 5000, {}, {}, kOk, "", 0},
        UsbCase{"SendDataShort", Op::kSendData, 5000, {{UsbWriteStatus::kDone, 4096}}, {},
                LinkCause::kShortReply, "Request and return USB data size not matched!!\n\n", 0},
        UsbCase{"SendDataZeroLength", Op::kSendData, 0, {}, {}, kOk, "", 0},
        // Data in.
        UsbCase{"ReceiveOverSeveralReads", Op::kReceive, 250, {},
                {Brings(Slice(0, 100)), Empty(3), Brings(Slice(100, 101)), Brings(Slice(101, 250))},
                kOk, "", 6},
        UsbCase{"ReceiveZeroLength", Op::kReceive, 0, {}, {}, kOk, "", 1},
        UsbCase{"ReceiveAfter1000FailedReads", Op::kReceive, 20, {},
                {Refused(1000), Brings(Slice(0, 20))}, kOk, "", 1001},
        // The 1001st failed read fails the phase; the program goes on.
        UsbCase{"ReceiveFailsAfter1001FailedReads", Op::kReceive, 20, {},
                {Refused(1001), Brings(Slice(0, 20))}, LinkCause::kIoError, "Read from USB error!!\n\n", 1001},
        // An unplugged device fails the phase at once, without retries.
        UsbCase{"ReceiveFromAnUnpluggedDevice", Op::kReceive, 20, {},
                {Brings(Slice(0, 5)), Unplugged(), Brings(Slice(5, 20))}, LinkCause::kDeviceGone, "USB device disconnected!!\n\n", 2},
        // Reads that bring nothing end at the data limit (120 s).
        UsbCase{"ReceiveFailsWhenNothingComes", Op::kReceive, 20, {},
                {Brings(Slice(0, 5))}, LinkCause::kTimedOut, "USB timeout error!!\n\n", -1, kFastScale}),
    [](const auto& param_info) { return std::string(param_info.param.name); });
// clang-format on

}  // namespace
}  // namespace refloq::link::testing

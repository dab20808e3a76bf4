/*
 * Tests LockControlPipe and UnlockControlPipe. On an open USB connection they send vendor requests
 * 1 and 2 with a zeroed 5-byte reply buffer and judge the result by its byte four. On a TCP or
 * closed connection they return success without touching the device. Each test configures the
 * scripted device's vendor_ok and vendor_reply before calling and inspects what the script
 * recorded afterwards.
 */
#include "link/control_pipe.h"

#include <gtest/gtest.h>

#include <optional>

#include "tests/link/link_fixture.h"
#include "tests/link/support/scripted_usb_device.h"

namespace refloq::link::testing {
namespace {

using Request = LinkStatus (*)(DeviceConnection&);

class ControlPipe : public LinkTest {
 protected:
  // The device is added before the open so that the USB open finds index 0. EXPECT is used rather
  // than ASSERT because this function returns a value.
  std::shared_ptr<UsbScript> OpenUsb() {
    auto script = driver_.AddDevice(0);
    EXPECT_TRUE(OpenConnection(connection_, "USB"));
    return script;
  }
  ScriptedUsbDriver driver_;
};

TEST_F(ControlPipe, TcpOrClosedRecordsSucceedWithoutSending) {
  // Added but never opened. OpenedIndices staying empty shows that neither the TCP path nor the
  // closed path reaches the USB driver.
  const auto script = driver_.AddDevice(0);
  TcpTestPeer peer({AwaitClose()});
  ASSERT_TRUE(ConnectTo(peer));
  EXPECT_TRUE(LockControlPipe(connection_));
  EXPECT_TRUE(UnlockControlPipe(connection_));
  CloseConnection(connection_).Ignore();
  EXPECT_TRUE(LockControlPipe(connection_));
  EXPECT_TRUE(UnlockControlPipe(connection_));
  EXPECT_TRUE(script->vendor_requests.empty());
  EXPECT_TRUE(driver_.OpenedIndices().empty());
}

TEST_F(ControlPipe, SendsVendorRequestsOneAndTwoWithAZeroedReply) {
  const auto script = OpenUsb();
  // With nothing filled in, the zeroed buffer's byte four stays 0, which counts as success.
  script->vendor_reply.clear();  // the driver fills nothing: success
  EXPECT_TRUE(LockControlPipe(connection_));
  EXPECT_TRUE(UnlockControlPipe(connection_));
  ASSERT_EQ(script->vendor_requests.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const platform::VendorRequest& r = script->vendor_requests[i];
    EXPECT_EQ(r.bmRequestType, 0xC0);
    EXPECT_EQ(r.bRequest, i == 0 ? 1 : 2);
    EXPECT_EQ(r.wValue, 4);
    EXPECT_EQ(r.wIndex, 0);
    // The reply buffer must be all zeros on entry to each request, not just the first.
    EXPECT_EQ(script->vendor_buffers_on_entry[i],
              std::vector<std::uint8_t>(5, 0));
  }
  EXPECT_EQ(Console(), "");
}

struct ReplyCase {
  bool call_ok;
  std::vector<std::uint8_t> reply;
  std::optional<LinkCause> cause;  // none: the request succeeds
};

class ControlPipeReply : public ControlPipe,
                         public ::testing::WithParamInterface<ReplyCase> {};

// Byte four alone decides. 0 succeeds even when the other bytes are 9. Any nonzero value, such as
// 1 or 0xFF, gives kDeviceBusy. A failed call gives kIoError whatever the reply holds.
TEST_P(ControlPipeReply, ResultByteFourDecides) {
  const auto script = OpenUsb();
  script->vendor_ok = GetParam().call_ok;
  script->vendor_reply = GetParam().reply;
  // Both requests must judge the same reply the same way, and neither prints anything.
  for (const Request request : {&LockControlPipe, &UnlockControlPipe}) {
    EXPECT_EQ(request(connection_).failure(), GetParam().cause);
  }
  EXPECT_EQ(Console(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, ControlPipeReply,
    ::testing::Values(ReplyCase{true, {9, 9, 9, 9, 0}, std::nullopt},
                      ReplyCase{true, {0, 0, 0, 0, 1}, LinkCause::kDeviceBusy},
                      ReplyCase{
                          true, {0, 0, 0, 0, 0xFF}, LinkCause::kDeviceBusy},
                      ReplyCase{false, {0, 0, 0, 0, 0}, LinkCause::kIoError}));

}  // namespace
}  // namespace refloq::link::testing

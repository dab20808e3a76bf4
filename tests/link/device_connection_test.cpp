/*
 * Tests how a connection record is opened and closed. Address texts are parsed strictly into four
 * bytes. TCP opens go to a scripted loopback peer through the LinkTest fixture's redirected
 * scanner port, and USB opens go to a ScriptedUsbDriver installed for the test's scope. Each test
 * starts from the record InitConnection set up and checks the socket, usb_device and
 * sockets_started fields it leaves behind, while SocketsLibraryUses counts show that each start of
 * the sockets library is matched by a stop. Timing tests scale the platform clock so multi-second
 * limits pass quickly, and the fixture's TearDown closes the record, ends its sockets use and
 * resets the scale.
 */
#include "link/device_connection.h"

#include <gtest/gtest.h>

#include "link/link_messages.h"
#include "tests/link/link_fixture.h"
#include "tests/link/support/scripted_usb_device.h"

namespace refloq::link::testing {
namespace {

// --- Address texts ----------------------------------------------------------

struct AddressCase {
  const char* text;
  bool valid;
  // Expected address bytes, compared only when valid is true; the invalid rows leave them zero.
  std::uint8_t bytes[4];
};

class AddressText : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressText, ParsesOnlyFourDecimalPartsUpTo255) {
  std::uint8_t bytes[4] = {9, 9, 9, 9};
  const AddressCase& c = GetParam();
  // ASSERT ends the case on a wrong verdict, so the byte comparison below runs only when the
  // verdict matched the table.
  ASSERT_EQ(ParseIpv4Address(c.text, bytes), c.valid) << c.text;
  if (c.valid) {
    // Wrapping both arrays in vectors compares all four bytes at once and prints them all on a
    // mismatch.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4),
              std::vector<std::uint8_t>(c.bytes, c.bytes + 4));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, AddressText,
    ::testing::Values(
        AddressCase{"192.168.1.44", true, {192, 168, 1, 44}},
        AddressCase{"127.0.0.2", true, {127, 0, 0, 2}},
        AddressCase{"0.0.0.0", true, {0, 0, 0, 0}},
        AddressCase{"255.255.255.255", true, {255, 255, 255, 255}},
        AddressCase{"010.001.1.0", true, {10, 1, 1, 0}},
        // Texts the old parser read as another host.
        AddressCase{"192.168.1.300", false, {}},
        AddressCase{"10.0.0.1234", false, {}},
        AddressCase{"256.1.1.1", false, {}},
        AddressCase{"192.168.1.4x", false, {}},
        // Fewer or more parts, empty parts, signs, blanks.
        AddressCase{"", false, {}}, AddressCase{"1.2.3", false, {}},
        AddressCase{"1.2.3.4.5", false, {}}, AddressCase{"1..3.4", false, {}},
        AddressCase{"1.2.3.", false, {}}, AddressCase{".1.2.3", false, {}},
        AddressCase{"1.2.3.-4", false, {}}, AddressCase{"+1.2.3.4", false, {}},
        AddressCase{" 1.2.3.4", false, {}}, AddressCase{"1.2.3.4 ", false, {}},
        AddressCase{"0x7f.0.0.1", false, {}}, AddressCase{"usb", false, {}},
        AddressCase{" USB", false, {}}, AddressCase{"USB1", false, {}}));

class OpenConnectionTest : public LinkTest {};

TEST_F(OpenConnectionTest, RejectedTextsOpenNothingAndTouchNoSocket) {
  ScriptedUsbDriver driver;
  // A device at index 0 means any text that reached the USB path would show up in OpenedIndices.
  driver.AddDevice(0);
  // Baseline count, so the check at the end shows that none of the texts started the sockets
  // library.
  const int uses = platform::SocketsLibraryUses();
  for (const char* text : {"usb", " USB", "USB ", "USB1", "192.168.1.300",
                           "10.0.0.1234", "1.2.3", "", "localhost"}) {
    // Such a text never becomes an address, so nothing can be opened.
    const std::optional<DeviceAddress> address = DeviceAddress::Parse(text);
    EXPECT_FALSE(address) << text;
    // If a text wrongly parsed, the check above already fails; the open attempt then shows it
    // still opens nothing.
    if (address) {
      EXPECT_FALSE(OpenConnection(connection_, *address)) << text;
    }
    // The record must still hold exactly what InitConnection gave it.
    EXPECT_EQ(connection_.socket, platform::kInvalidSocket) << text;
    EXPECT_EQ(connection_.usb_device, nullptr) << text;
    EXPECT_FALSE(connection_.sockets_started) << text;
  }
  EXPECT_EQ(platform::SocketsLibraryUses(), uses);
  // Lowercase, padded and suffixed forms of the USB text must not reach the driver at all.
  EXPECT_TRUE(driver.OpenedIndices().empty());
}

// --- TCP open ----------------------------------------------------------------

TEST_F(OpenConnectionTest, ConnectsOverTcpWithTheInitialLimits) {
  // AwaitClose keeps the peer reading until the link closes its end, so the peer's thread ends
  // only after CloseConnection.
  TcpTestPeer peer({AwaitClose()});
  ASSERT_TRUE(peer.listening());
  ASSERT_TRUE(ConnectTo(peer));
  EXPECT_NE(connection_.socket, platform::kInvalidSocket);
  EXPECT_EQ(connection_.usb_device, nullptr);
  // The command limit of 12000 ms and the data limit of 120000 ms are what a fresh TCP open sets.
  EXPECT_EQ(connection_.command_timeout_ms, 12000u);
  EXPECT_EQ(connection_.data_timeout_ms, 120000u);
  EXPECT_TRUE(CloseConnection(connection_));
  EXPECT_EQ(connection_.socket, platform::kInvalidSocket);
  peer.Finish();
  // Exactly one accepted connection: the open did not connect twice.
  EXPECT_EQ(peer.accepted(), 1);
}

TEST_F(OpenConnectionTest, ReachesPeersOnOtherLoopbackAddresses) {
  TcpTestPeer peer({AwaitClose()}, {127, 0, 0, 2});
  ASSERT_TRUE(peer.listening());
  UseScannerPort(peer.port());
  EXPECT_TRUE(OpenConnection(connection_, "127.0.0.2"));
  CloseConnection(connection_).Ignore();
  peer.Finish();
  EXPECT_EQ(peer.accepted(), 1);
}

TEST_F(OpenConnectionTest, RefusedConnectionFailsAtOnce) {
  // Real time: a refusal must not wait out the 12-second connect limit.
  platform::Clock::SetScale(1.0);
  ASSERT_TRUE(platform::StartSockets());
  // Binding port 0 picks a free port; closing the listener right away leaves a port where a
  // connect is refused.
  const platform::SocketHandle probe =
      platform::ListenTcp(platform::kLoopbackAddress, 0, 1);
  const std::uint16_t port = platform::LocalPort(probe);
  platform::CloseSocket(probe);
  // This start of the library is balanced here, before the link begins its own use.
  platform::StopSockets();
  ASSERT_NE(port, 0);

  UseScannerPort(port);
  const std::uint32_t start = platform::Clock::TickCount();
  EXPECT_EQ(OpenConnection(connection_, "127.0.0.1"),
            Fail(LinkCause::kRefused));
  // 6000 ms is half the 12000 ms connect limit, so passing shows the refusal ended the wait rather
  // than the limit.
  EXPECT_LT(platform::Clock::TickCount() - start, 6000u);
  EXPECT_EQ(connection_.socket, platform::kInvalidSocket);
}

TEST_F(OpenConnectionTest, SilentAddressFailsAtTheConnectWait) {
  // A listener that accepts nothing, its queue filled: further connects
  // get no answer at all, like an address where nothing listens.
  ASSERT_TRUE(platform::StartSockets());
  // A backlog of 0 with no accept lets the filler connects below occupy the queue.
  const platform::SocketHandle listener =
      platform::ListenTcp(platform::kLoopbackAddress, 0, 0);
  const std::uint16_t port = platform::LocalPort(listener);
  std::vector<platform::SocketHandle> fillers;
  // Four non-blocking connects are started without waiting for them, only to fill the listener's
  // queue.
  for (int i = 0; i < 4; ++i) {
    fillers.push_back(platform::CreateTcpSocket());
    ASSERT_TRUE(platform::SetNonBlocking(fillers.back(), true));
    platform::StartConnect(fillers.back(), platform::kLoopbackAddress, port);
  }
  platform::Clock::SetScale(100.0);  // the 12 s wait passes in 120 ms
  UseScannerPort(port);
  const std::uint32_t start = platform::Clock::TickCount();
  const LinkStatus result = OpenConnection(connection_, "127.0.0.1");
  // Measured in the clock's scaled milliseconds, which is why a value near the 12000 ms limit can
  // be expected after about 120 real ms.
  const std::uint32_t elapsed = platform::Clock::TickCount() - start;
  // All test sockets are closed and the library stopped before any check, so a skip or failure
  // leaks none of them.
  for (const platform::SocketHandle filler : fillers) {
    platform::CloseSocket(filler);
  }
  platform::CloseSocket(listener);
  platform::StopSockets();
  // Some systems accept or refuse a connect even with the queue full; then the connect wait cannot
  // be observed, so the test is skipped.
  if (result) GTEST_SKIP() << "this system answered the full queue";
  EXPECT_EQ(result, Fail(LinkCause::kTimedOut));
  // 11000 leaves a 1000 ms margin below the 12000 ms limit.
  EXPECT_GE(elapsed, 11000u);
  EXPECT_EQ(connection_.socket, platform::kInvalidSocket);
}

// Two opens on one record after a close still add only one use of the sockets library.
TEST_F(OpenConnectionTest, StartsTheSocketsLibraryOncePerRecord) {
  TcpTestPeer first({AwaitClose()});
  TcpTestPeer second({AwaitClose()});
  const int uses = platform::SocketsLibraryUses();
  ASSERT_TRUE(ConnectTo(first));
  CloseConnection(connection_).Ignore();
  ASSERT_TRUE(ConnectTo(second));
  EXPECT_TRUE(connection_.sockets_started);
  EXPECT_EQ(platform::SocketsLibraryUses(), uses + 1);
  CloseConnection(connection_).Ignore();
  // Calling CleanupSockets twice shows the second call does nothing, returning the count to the
  // baseline instead of below it.
  CleanupSockets(connection_);
  CleanupSockets(connection_);
  EXPECT_EQ(platform::SocketsLibraryUses(), uses);
}

TEST_F(OpenConnectionTest, ScopeClosesAndEndsTheSocketsUse) {
  TcpTestPeer peer({AwaitClose()});
  const int uses = platform::SocketsLibraryUses();
  {
    // A local record, so it is the scope, not the fixture's TearDown, that has to close it and end
    // its sockets use.
    DeviceConnection local;
    InitConnection(local);
    // Declared after the record, so it is destroyed first while the record still exists.
    ConnectionScope scope(local);
    UseScannerPort(peer.port());
    ASSERT_TRUE(OpenConnection(local, "127.0.0.1"));
  }
  // Leaving the block closed the connection and released the library use it started.
  EXPECT_EQ(platform::SocketsLibraryUses(), uses);
  peer.Finish();  // returns only once the link's end is closed
}

TEST_F(OpenConnectionTest, CloseOfAClosedRecordDoesNothing) {
  // Closing a record that never opened succeeds, and so does a second close.
  EXPECT_TRUE(CloseConnection(connection_));
  EXPECT_TRUE(CloseConnection(connection_));
  EXPECT_EQ(connection_.socket, platform::kInvalidSocket);
  EXPECT_FALSE(connection_.sockets_started);
}

// --- Closing after the scanner ends the connection ---------------------------

struct PeerEndCase {
  const char* name;
  std::vector<PeerStep> script;
  // The longest the close waits for the peer to end the connection.
  std::uint32_t wait_ms;
  // Whether the peer is expected to have received the whole key before the close returned.
  bool reads_key;
};

class CloseAfterPeer : public LinkTest,
                       public ::testing::WithParamInterface<PeerEndCase> {};

// The close returns only once the scanner has read the last bytes sent (a
// lock key), so that nothing sent on the next connection can overtake them:
// also when the scanner is slow to read them, or sent more than was read (a
// plain close would then reset the connection).  A scanner that never ends
// the connection only delays the close by the wait.
TEST_P(CloseAfterPeer, ReturnsOnceTheScannerHasReadTheLastBytes) {
  TcpTestPeer peer(GetParam().script);
  ASSERT_TRUE(ConnectTo(peer));
  const PeerEndCase& c = GetParam();
  // For scripts that begin by sending, the link's socket is first made readable, so those bytes
  // are still unread when the key is sent.
  if (c.script.front().kind == PeerStep::Kind::kSend) {
    // What the scanner said first lies unread when the key goes.
    ASSERT_TRUE(platform::WaitReadable(connection_.socket, 5000));
  }
  // 16 bytes counting up from 0x40, sent raw on the socket without link framing.
  const std::vector<std::uint8_t> key = Bytes(16, 0x40);
  ASSERT_EQ(platform::Send(connection_.socket, key.data(), key.size()), 16);
  CloseAfterPeerEnds(connection_, c.wait_ms);
  EXPECT_EQ(connection_.socket, platform::kInvalidSocket);
  // In the NeverEnds case the peer reads nothing, so there is no key to compare.
  if (c.reads_key) {
    EXPECT_EQ(peer.ReceivedSoFar(), key);
  }
}

// The lambda turns each row's name into the test name's suffix. NeverEnds uses a 200 ms wait so
// the test stays short; the peer's destructor then ends its stall.
INSTANTIATE_TEST_SUITE_P(
    Peers, CloseAfterPeer,
    ::testing::Values(
        PeerEndCase{"ClosesAfterReading", {Receive(16), Close()}, 5000, true},
        PeerEndCase{"SentMoreThanWasRead",
                    {Send(Bytes(4096)), Receive(16), Close()},
                    5000,
                    true},
        PeerEndCase{"SlowToRead",
                    {Trickle({0x01}, 300), Receive(16), Close()},
                    5000,
                    true},
        PeerEndCase{"WaitsForOurEnd", {AwaitClose()}, 5000, true},
        PeerEndCase{"NeverEnds", {Stall()}, 200, false}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

// --- USB open ----------------------------------------------------------------

TEST_F(OpenConnectionTest, LowestMatchingStillImageIndexWins) {
  ScriptedUsbDriver driver;
  const auto other = driver.AddDevice(2);
  // A different product id: this device is opened, found not to match and closed.
  other->descriptor.usProductId = 0x1234;
  const auto silent = driver.AddDevice(3);
  // Its descriptor request fails, so it is closed and reported.
  silent->descriptor_ok = false;
  // Index 5 is the lowest matching device and is kept open; index 9 is never tried.
  const auto first = driver.AddDevice(5);
  const auto second = driver.AddDevice(9);

  ASSERT_TRUE(OpenConnection(connection_, "USB"));
  PrintLinkFailure(connection_);
  ASSERT_NE(connection_.usb_device, nullptr);
  // The scan opens devices in index order and stops at the first match, so 9 is absent.
  EXPECT_EQ(driver.OpenedIndices(), (std::vector<int>{2, 3, 5}));
  EXPECT_TRUE(other->closed);
  EXPECT_TRUE(silent->closed);
  EXPECT_FALSE(first->closed);
  // The device that did not answer its descriptor request is reported.
  EXPECT_EQ(Console(), "Get device descriptor error!!\n\n");

  EXPECT_TRUE(CloseConnection(connection_));
  EXPECT_EQ(connection_.usb_device, nullptr);
  EXPECT_TRUE(first->closed);
  // The USB path never starts the sockets library.
  EXPECT_FALSE(connection_.sockets_started);
}

TEST_F(OpenConnectionTest, UsbFailsWithoutAMatchingDevice) {
  ScriptedUsbDriver driver;
  // The vendor id differs at index 0 and the product id at 255, so both are opened, both rejected
  // and the open fails with kNoDevice.
  driver.AddDevice(0)->descriptor.usVendorId = 0x04B8;
  driver.AddDevice(255)->descriptor.usProductId = 0x0001;
  EXPECT_EQ(OpenConnection(connection_, "USB"), Fail(LinkCause::kNoDevice));
  EXPECT_EQ(connection_.usb_device, nullptr);
  EXPECT_EQ(driver.OpenedIndices(), (std::vector<int>{0, 255}));
}

TEST_F(OpenConnectionTest, DefaultDriverFindsNoScannerHere) {
  // Linux has no still-image driver yet; Wine has no usbscan devices.
  EXPECT_FALSE(OpenConnection(connection_, "USB"));
  EXPECT_EQ(connection_.usb_device, nullptr);
}

}  // namespace
}  // namespace refloq::link::testing

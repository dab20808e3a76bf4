/*
 * Opens, closes and tears down one scanner link record: USB by trying each still-image device
 * index for the scanner's vendor and product ids, TCP by a non-blocking connect whose wait is
 * bounded in whole seconds. Failed socket calls map to link causes through LinkCauseOf, and USB
 * devices that could not be opened leave a message on the record for the console. The TCP port
 * comes from the calling thread's seam first, then a process-wide override, then the default.
 * Sockets start on the first TCP open of a record and stop only through CleanupSockets, so a
 * record can be opened again in between.
 */
#include "link/device_connection.h"

#include <atomic>
#include <chrono>
#include <optional>

#include "platform/thread_seams.h"
#include "platform/user_language.h"

namespace refloq::link {
namespace {

// Process-wide port override; 0 means none is set.
std::atomic<std::uint16_t> g_tcp_port{0};

// Shuts the record's socket down both ways, closes it and forgets it.
void DropSocket(DeviceConnection& connection) {
  platform::ShutdownBoth(connection.socket);
  platform::CloseSocket(connection.socket);
  // Marking the socket invalid lets later opens and closes see there is nothing left to drop.
  connection.socket = platform::kInvalidSocket;
}

// A scanner that is there but could not be opened says why: the user can
// mend a missing permission or a program holding the device.  Returns the
// cause it stands for, if any.
std::optional<LinkCause> NoteOpenFailure(
    DeviceConnection& connection, const platform::UsbOpenFailure& failure) {
  // Only a missing permission and a busy device give a cause; the other errors return none, so
  // they cannot name the failure in OpenUsbDevice.
  switch (failure.error) {
    case platform::UsbOpenError::kNoPermission:
      connection.messages.push_back(
          {LinkMessageCode::kNoPermission, failure.node});
      return LinkCause::kNoPermission;
    case platform::UsbOpenError::kBusy:
      connection.messages.push_back(
          {LinkMessageCode::kDeviceBusy, failure.node});
      return LinkCause::kDeviceBusy;
    case platform::UsbOpenError::kNoDevice:
    case platform::UsbOpenError::kGone:
    case platform::UsbOpenError::kUnusable:
      break;
  }
  return std::nullopt;
}

}  // namespace

// kOther falls through to kIoError.
LinkCause LinkCauseOf(platform::SocketError error) {
  switch (error) {
    case platform::SocketError::kTimedOut:
      return LinkCause::kTimedOut;
    case platform::SocketError::kRefused:
      return LinkCause::kRefused;
    case platform::SocketError::kReset:
      return LinkCause::kClosedByPeer;
    case platform::SocketError::kUnreachable:
      return LinkCause::kUnreachable;
    case platform::SocketError::kOther:
      break;
  }
  return LinkCause::kIoError;
}

std::uint16_t ScannerTcpPort() {
  // A non-zero port from the thread's seam wins over the global one; with both 0 the result is
  // kScannerTcpPort.
  if (const std::uint16_t own =
          platform::ThreadSeam(&platform::ThreadSeams::scanner_tcp_port)) {
    return own;
  }
  const std::uint16_t port = g_tcp_port.load(std::memory_order_relaxed);
  return port != 0 ? port : kScannerTcpPort;
}

std::uint16_t internal::ExchangeScannerTcpPort(std::uint16_t port) {
  // Returns the previous value so that ScopedOverride can put it back.
  return g_tcp_port.exchange(port, std::memory_order_relaxed);
}

void InitConnection(DeviceConnection& connection) {
  connection.socket = platform::kInvalidSocket;
  connection.lang_id = platform::UserDefaultLangId();
  connection.sockets_started = false;
  // Resetting releases any device handle the record still held.
  connection.usb_device.reset();
  connection.command_timeout_ms = kCommandTimeoutMs;
  connection.data_timeout_ms = kDataTimeoutMs;
  connection.messages.clear();
}

LinkStatus OpenConnection(DeviceConnection& connection,
                          const DeviceAddress& address) {
  if (address.is_usb()) return OpenUsbDevice(connection);
  return OpenTcpConnection(connection, address.ipv4());
}

LinkStatus OpenUsbDevice(DeviceConnection& connection) {
  // A record opened again gives up its old handle; a failed search leaves
  // none.
  connection.usb_device.reset();
  platform::StillImageDriver& driver = platform::CurrentStillImageDriver();
  const platform::UsbIdentity identity = platform::ScannerUsbIdentity();
  // The first device that was there and could not be opened names the
  // failure when no scanner opens.
  std::optional<LinkCause> refused;
  for (int index = 0; index < kUsbDeviceIndexCount; ++index) {
    platform::UsbOpenFailure failure;
    std::unique_ptr<platform::StillImageDevice> device =
        driver.OpenOrExplain(index, failure);
    if (!device) {
      const std::optional<LinkCause> cause =
          NoteOpenFailure(connection, failure);
      // Keeps the first cause that was given: index 0 gone (no cause) and index 1 busy gives
      // kDeviceBusy, unless a later index matches the ids.
      if (!refused) refused = cause;
      continue;
    }
    platform::DeviceDescriptor descriptor;
    // A device whose descriptor cannot be read is skipped; its message stays on the record even if
    // a later device opens.
    if (!device->ReadDescriptor(descriptor)) {
      connection.messages.push_back({LinkMessageCode::kGetDescriptorError, {}});
      continue;
    }
    // A device with other ids is destroyed at the end of this pass as its unique_ptr goes out of
    // scope.
    if (descriptor.usVendorId == identity.vendor_id &&
        descriptor.usProductId == identity.product_id) {
      connection.usb_device = std::move(device);
      return {};
    }
  }
  return Fail(refused.value_or(LinkCause::kNoDevice));
}

LinkStatus OpenTcpConnection(DeviceConnection& connection,
                             const platform::Ipv4Address& host) {
  if (!connection.sockets_started) {
    if (!platform::StartSockets()) return Fail(LinkCause::kIoError);
    connection.sockets_started = true;
  }
  // A record opened again without a close gives up its old socket.
  if (connection.socket != platform::kInvalidSocket) DropSocket(connection);

  connection.socket = platform::CreateTcpSocket();
  const platform::SocketHandle socket = connection.socket;
  if (socket == platform::kInvalidSocket) return Fail(LinkCause::kIoError);
  // Non-blocking only for the connect, so that WaitConnected can bound it; blocking again
  // afterwards for the sends and receives that rely on socket time-outs.
  if (!platform::SetNonBlocking(socket, true)) return Fail(LinkCause::kIoError);
  platform::StartConnect(socket, host, ScannerTcpPort());
  if (!platform::SetNonBlocking(socket, false)) {
    return Fail(LinkCause::kIoError);
  }

  // The connect wait is the command limit in whole seconds.
  const std::uint32_t wait_ms = connection.command_timeout_ms / 1000 * 1000;
  // Example: 12000 ms waits 12000, 12500 waits 12000, and a limit under 1000 waits 0.
  const Status<platform::SocketError> connected =
      platform::WaitConnected(socket, wait_ms);
  if (!connected) {
    // Only a failed connect drops the socket here; the other failures leave it on the record for
    // CloseConnection.
    DropSocket(connection);
    return Fail(LinkCauseOf(connected.cause()));
  }
  // Turns off send coalescing so each small command block goes out at once.
  if (!platform::SetNoDelay(socket, true)) return Fail(LinkCause::kIoError);
  return {};
}

LinkStatus CloseConnection(DeviceConnection& connection) {
  // A record with a USB device never touches its socket here.
  if (connection.usb_device) {
    connection.usb_device.reset();
    return {};
  }
  if (connection.socket != platform::kInvalidSocket) DropSocket(connection);
  return {};
}

void CloseAfterPeerEnds(DeviceConnection& connection,
                        std::uint32_t timeout_ms) {
  if (connection.socket != platform::kInvalidSocket && !connection.usb_device) {
    platform::ShutdownSend(connection.socket);
    // Steady clock, so wall-clock changes neither shorten nor stretch the wait.
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(timeout_ms);
    std::uint8_t discard[512];
    for (;;) {
      // Recomputed each pass so that many small reads together stay within timeout_ms.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      if (!platform::WaitReadable(connection.socket,
                                  static_cast<std::uint32_t>(left.count()))) {
        break;
      }
      if (platform::Receive(connection.socket, discard, sizeof discard) <= 0) {
        break;  // the scanner closed its side, or the connection failed
      }
    }
  }
  // Closes in every case, including USB and a socket that was already invalid.
  CloseConnection(connection).Ignore();
}

void CleanupSockets(DeviceConnection& connection) {
  // The flag makes a second call do nothing.
  if (connection.sockets_started) {
    platform::StopSockets();
    connection.sockets_started = false;
  }
}

}  // namespace refloq::link

#include "link/device_connection.h"

#include <atomic>
#include <chrono>

#include "link/link_messages.h"
#include "platform/user_language.h"

namespace refloq::link {
namespace {

std::atomic<std::uint16_t> g_tcp_port{0};

// Shuts the record's socket down both ways, closes it and forgets it.
void DropSocket(DeviceConnection& connection) {
  platform::ShutdownBoth(connection.socket);
  platform::CloseSocket(connection.socket);
  connection.socket = platform::kInvalidSocket;
}

// A scanner that is there but could not be opened says why: the user can
// mend a missing permission or a program holding the device.
void ReportOpenFailure(const DeviceConnection& connection,
                       const platform::UsbOpenFailure& failure) {
  switch (failure.error) {
    case platform::UsbOpenError::kNoPermission:
      PrintLinkMessage(connection, LinkMessageCode::kNoPermission,
                       failure.node);
      break;
    case platform::UsbOpenError::kBusy:
      PrintLinkMessage(connection, LinkMessageCode::kDeviceBusy, failure.node);
      break;
    case platform::UsbOpenError::kNoDevice:
    case platform::UsbOpenError::kGone:
    case platform::UsbOpenError::kUnusable:
      break;
  }
}

}  // namespace

std::uint16_t ScannerTcpPort() {
  const std::uint16_t port = g_tcp_port.load(std::memory_order_relaxed);
  return port != 0 ? port : kScannerTcpPort;
}

std::uint16_t internal::ExchangeScannerTcpPort(std::uint16_t port) {
  return g_tcp_port.exchange(port, std::memory_order_relaxed);
}

void InitConnection(DeviceConnection& connection) {
  connection.socket = platform::kInvalidSocket;
  connection.lang_id = platform::UserDefaultLangId();
  connection.sockets_started = false;
  connection.usb_device.reset();
  connection.command_timeout_ms = kCommandTimeoutMs;
  connection.data_timeout_ms = kDataTimeoutMs;
}

bool OpenConnection(DeviceConnection& connection,
                    const DeviceAddress& address) {
  if (address.is_usb()) return OpenUsbDevice(connection);
  return OpenTcpConnection(connection, address.ipv4());
}

bool OpenUsbDevice(DeviceConnection& connection) {
  // A record opened again gives up its old handle; a failed search leaves
  // none.
  connection.usb_device.reset();
  platform::StillImageDriver& driver = platform::CurrentStillImageDriver();
  const platform::UsbIdentity identity = platform::ScannerUsbIdentity();
  for (int index = 0; index < kUsbDeviceIndexCount; ++index) {
    platform::UsbOpenFailure failure;
    std::unique_ptr<platform::StillImageDevice> device =
        driver.OpenOrExplain(index, failure);
    if (!device) {
      ReportOpenFailure(connection, failure);
      continue;
    }
    platform::DeviceDescriptor descriptor;
    if (!device->ReadDescriptor(descriptor)) {
      PrintLinkMessage(connection, LinkMessageCode::kGetDescriptorError);
      continue;
    }
    if (descriptor.usVendorId == identity.vendor_id &&
        descriptor.usProductId == identity.product_id) {
      connection.usb_device = std::move(device);
      return true;
    }
  }
  return false;
}

bool OpenTcpConnection(DeviceConnection& connection,
                       const platform::Ipv4Address& host) {
  if (!connection.sockets_started) {
    if (!platform::StartSockets()) return false;
    connection.sockets_started = true;
  }
  // A record opened again without a close gives up its old socket.
  if (connection.socket != platform::kInvalidSocket) DropSocket(connection);

  connection.socket = platform::CreateTcpSocket();
  const platform::SocketHandle socket = connection.socket;
  if (socket == platform::kInvalidSocket) return false;
  if (!platform::SetNonBlocking(socket, true)) return false;
  platform::StartConnect(socket, host, ScannerTcpPort());
  if (!platform::SetNonBlocking(socket, false)) return false;

  // The connect wait is the command limit in whole seconds.
  const std::uint32_t wait_ms = connection.command_timeout_ms / 1000 * 1000;
  if (!platform::WaitConnected(socket, wait_ms)) {
    DropSocket(connection);
    return false;
  }
  return platform::SetNoDelay(socket, true);
}

bool CloseConnection(DeviceConnection& connection) {
  if (connection.usb_device) {
    connection.usb_device.reset();
    return true;
  }
  if (connection.socket != platform::kInvalidSocket) DropSocket(connection);
  return true;
}

void CloseAfterPeerEnds(DeviceConnection& connection,
                        std::uint32_t timeout_ms) {
  if (connection.socket != platform::kInvalidSocket && !connection.usb_device) {
    platform::ShutdownSend(connection.socket);
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::milliseconds(timeout_ms);
    std::uint8_t discard[512];
    for (;;) {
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
  CloseConnection(connection);
}

void CleanupSockets(DeviceConnection& connection) {
  if (connection.sockets_started) {
    platform::StopSockets();
    connection.sockets_started = false;
  }
}

}  // namespace refloq::link

#pragma once
// One short-lived link to one scanner: a TCP socket to ADDRESS:5566 or the
// USB still-image device.  Declared by each user as a local, opened from an
// address, closed on every way out (ConnectionScope does that).  Every
// operation that can fail answers a LinkStatus with its cause, and leaves
// what the console is to say about it in `messages` (PrintLinkFailure).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/device_address.h"
#include "link/link_cause.h"
#include "link/link_failure.h"
#include "platform/scoped_override.h"
#include "platform/socket.h"
#include "platform/still_image_driver.h"

namespace refloq::link {

inline constexpr std::uint16_t kScannerTcpPort = 5566;
inline constexpr std::uint32_t kCommandTimeoutMs = 12000;
inline constexpr std::uint32_t kDataTimeoutMs = 120000;
// The scanner's USB ids unless settings choose others
// (platform::SetScannerUsbIdentity).
inline constexpr std::uint16_t kScannerUsbVendorId =
    platform::kDefaultScannerUsbVendorId;
inline constexpr std::uint16_t kScannerUsbProductId =
    platform::kDefaultScannerUsbProductId;
inline constexpr int kUsbDeviceIndexCount = 256;

struct DeviceConnection {
  platform::SocketHandle socket = platform::kInvalidSocket;
  std::uint32_t lang_id = 0;
  bool sockets_started = false;
  std::unique_ptr<platform::StillImageDevice> usb_device;
  std::uint32_t command_timeout_ms = kCommandTimeoutMs;
  std::uint32_t data_timeout_ms = kDataTimeoutMs;
  // The USB diagnosis the operations left and nobody printed yet.
  std::vector<LinkMessage> messages;
};

// The cause a failed socket call stands for on the link.
LinkCause LinkCauseOf(platform::SocketError error);

// Sets the initial values, the user's default language id included.
void InitConnection(DeviceConnection& connection);
// The USB device, or the host of an IPv4 address over TCP.
[[nodiscard]] LinkStatus OpenConnection(DeviceConnection& connection,
                                        const DeviceAddress& address);
// The first still-image device with the scanner's ids.  Fails kNoDevice
// when none is there, kNoPermission or kDeviceBusy when the only ones there
// could not be opened for that reason.
[[nodiscard]] LinkStatus OpenUsbDevice(DeviceConnection& connection);
// Fails kRefused, kTimedOut (the connect wait), kUnreachable or kIoError.
[[nodiscard]] LinkStatus OpenTcpConnection(DeviceConnection& connection,
                                           const platform::Ipv4Address& host);
// Always succeeds today; a status so that callers need not change if a
// close ever can fail.
[[nodiscard]] LinkStatus CloseConnection(DeviceConnection& connection);
// Closes a TCP connection only after the scanner has read what was sent:
// ends our side, reads and drops what the scanner still sends until it
// closes its side, then closes.  Waits at most timeout_ms (real time) for
// that; a USB connection closes at once.  Used where the next connection
// must not overtake this one's last bytes (the lock key).
void CloseAfterPeerEnds(DeviceConnection& connection, std::uint32_t timeout_ms);
void CleanupSockets(DeviceConnection& connection);

// The TCP port OpenTcpConnection connects to: kScannerTcpPort unless a
// ScopedScannerTcpPort points the link at a test peer or a simulator on
// another port.
std::uint16_t ScannerTcpPort();

namespace internal {
std::uint16_t ExchangeScannerTcpPort(std::uint16_t port);
}  // namespace internal

// Replaces the port for its own life (0: the default) and restores the one
// before it when it ends (platform::ScopedOverride).
using ScopedScannerTcpPort =
    platform::ScopedOverride<std::uint16_t, &internal::ExchangeScannerTcpPort>;

// Closes the connection and ends its sockets use when the scope ends.
class ConnectionScope {
 public:
  explicit ConnectionScope(DeviceConnection& connection)
      : connection_(connection) {}
  ~ConnectionScope() {
    CloseConnection(connection_).Ignore();
    CleanupSockets(connection_);
  }
  ConnectionScope(const ConnectionScope&) = delete;
  ConnectionScope& operator=(const ConnectionScope&) = delete;

 private:
  DeviceConnection& connection_;
};

}  // namespace refloq::link

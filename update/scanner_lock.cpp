#include "update/scanner_lock.h"

#include "link/device_connection.h"

namespace refloq::update {

std::string ScannerLockName(const link::DeviceAddress& address) {
  if (address.is_usb()) return "USB";
  const platform::Ipv4Address host = address.ipv4();
  std::string name = std::to_string(host[0]) + "." + std::to_string(host[1]) +
                     "." + std::to_string(host[2]) + "." +
                     std::to_string(host[3]);
  if (const std::uint16_t port = link::ScannerTcpPort();
      port != link::kScannerTcpPort) {
    name += "-" + std::to_string(port);
  }
  return name;
}

}  // namespace refloq::update

/*
 * Builds the name of a scanner's machine-wide lock from its address, printing each host part as a
 * number so that leading zeros drop out.
 */
#include "update/scanner_lock.h"

#include "link/device_connection.h"

namespace refloq::update {

std::string ScannerLockName(const link::DeviceAddress& address) {
  if (address.is_usb()) return "USB";
  const platform::Ipv4Address host = address.ipv4();
  std::string name;
  for (std::size_t i = 0; i < host.size(); ++i) {
    if (i > 0) name.push_back('.');
    name.append(std::to_string(host[i]));
  }
  // Only a port other than the usual one is appended, so runs against another port take a lock of
  // their own.
  if (const std::uint16_t port = link::ScannerTcpPort();
      port != link::kScannerTcpPort) {
    name.push_back('-');
    name.append(std::to_string(port));
  }
  return name;
}

}  // namespace refloq::update

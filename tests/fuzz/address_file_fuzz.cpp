// Any bytes as an address file (--addresses FILE) and each of its lines as
// an address text.  Checks what the readers promise: an address keeps its
// text, the USB device is "USB" exactly, an IPv4 address reads the same
// four bytes as its text says, and a refused file names a line of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/address_list.h"
#include "link/device_address.h"

namespace {

using refloq::link::DeviceAddress;

void Require(bool holds) {
  if (!holds) std::abort();
}

void CheckAddress(std::string_view text) {
  const auto address = DeviceAddress::Parse(text);
  if (!address) return;
  Require(address->text() == text);
  Require(address->is_usb() == (text == DeviceAddress::kUsbText));
  Require(text.size() <= DeviceAddress::kMaxTextLength);
  if (address->is_usb()) return;
  std::uint8_t bytes[4];
  Require(refloq::link::ParseIpv4Address(text, bytes));
  const auto ipv4 = address->ipv4();
  Require(std::equal(ipv4.begin(), ipv4.end(), bytes));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckAddress(text);

  std::istringstream lines(text);
  int line_count = 0;
  for (std::string line; std::getline(lines, line);) {
    ++line_count;
    CheckAddress(line);
  }

  std::istringstream in(text);
  std::vector<DeviceAddress> addresses;
  refloq::cli::AddressFileError error;
  if (refloq::cli::ReadAddressLines(in, addresses, error)) {
    Require(error.message.empty());
  } else {
    Require(!error.message.empty());
    Require(error.line >= 1 && error.line <= std::max(line_count, 1));
  }
  Require(addresses.size() <= static_cast<std::size_t>(line_count));
  for (const auto& address : addresses) CheckAddress(address.text());
  return 0;
}

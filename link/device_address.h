#pragma once
// Where a scanner is reached: the USB still-image device ("USB" exactly) or
// an IPv4 host written as four decimal parts 0 to 255.  Parsed once where a
// text comes in (the command line, an address file, the window's address
// field, a ProbeMatch, a report); everything below carries the parsed value
// and makes the text again only to show, write or send it.
//
// Each part is read as decimal whatever its leading zeros ("010" is ten,
// never the octal eight some system readers would make of it), since a
// fleet's address lists are written by people.  The text is kept as it was
// given: "010.0.0.1" stays "010.0.0.1" on the screen and in files, but two
// addresses are equal exactly when they reach the same scanner: "10.0.0.1"
// and "010.0.0.1" are one address (one row, one job).  Addresses order by
// their value, the IPv4 hosts numerically and the USB device after them.
// A value is 24 bytes, trivially copyable, safe to share read-only between
// threads.
#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/socket.h"

namespace refloq::link {

// Parses an address text of exactly four decimal parts 0 to 255 into the
// four bytes in wire order; false for any other text.
constexpr bool ParseIpv4Address(std::string_view text,
                                std::uint8_t (&bytes)[4]) {
  // Exactly four parts of one to three decimal digits, each 0 to 255,
  // separated by single dots; nothing before, between or after.
  std::size_t pos = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return false;
      ++pos;
    }
    unsigned value = 0;
    std::size_t digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (++digits > 3) return false;
      value = value * 10 + static_cast<unsigned>(text[pos] - '0');
      ++pos;
    }
    if (digits == 0 || value > 255) return false;
    bytes[part] = static_cast<std::uint8_t>(value);
  }
  return pos == text.size();
}

class DeviceAddress {
 public:
  // The text of the USB device.
  static constexpr std::string_view kUsbText = "USB";
  // The longest text an address has ("255.255.255.255").
  static constexpr std::size_t kMaxTextLength = 15;

  // "USB" exactly, or a dotted IPv4 text as ParseIpv4Address reads it; no
  // value for any other text (other case, blanks, a host name, a port).
  static constexpr std::optional<DeviceAddress> Parse(std::string_view text) {
    DeviceAddress address;
    if (text == kUsbText) {
      address.usb_ = true;
    } else if (!ParseIpv4Address(text, address.bytes_)) {
      return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) address.text_[i] = text[i];
    address.length_ = static_cast<std::uint8_t>(text.size());
    return address;
  }

  // The USB device.
  static constexpr DeviceAddress Usb() { return *Parse(kUsbText); }

  // An address written in the code ("USB", "127.0.0.1"): checked while
  // compiling, so a bad literal does not build.  Texts from outside go
  // through Parse.
  template <std::size_t N>
  consteval DeviceAddress(const char (&literal)[N])  // NOLINT: implicit
      : DeviceAddress(FromLiteral(std::string_view(literal, N - 1))) {}

  constexpr bool is_usb() const { return usb_; }
  // The host's four bytes in wire order; all zero for the USB device.
  constexpr platform::Ipv4Address ipv4() const {
    return {bytes_[0], bytes_[1], bytes_[2], bytes_[3]};
  }
  // The text as it was given, to show, write or send.
  constexpr std::string_view text() const {
    return std::string_view(text_.data(), length_);
  }
  std::string Text() const { return std::string(text()); }

  friend constexpr bool operator==(const DeviceAddress& a,
                                   const DeviceAddress& b) {
    return a.Value() == b.Value();
  }
  friend constexpr std::strong_ordering operator<=>(const DeviceAddress& a,
                                                    const DeviceAddress& b) {
    return a.Value() <=> b.Value();
  }

 private:
  constexpr DeviceAddress() = default;
  // What tells scanners apart: the host's four bytes as one number, the
  // USB device above every host.
  constexpr std::uint64_t Value() const {
    if (usb_) return std::uint64_t{1} << 32;
    return std::uint64_t{bytes_[0]} << 24 | std::uint64_t{bytes_[1]} << 16 |
           std::uint64_t{bytes_[2]} << 8 | std::uint64_t{bytes_[3]};
  }
  static consteval DeviceAddress FromLiteral(std::string_view text) {
    const std::optional<DeviceAddress> address = Parse(text);
    if (!address) throw "not a device address";  // fails the build
    return *address;
  }

  std::array<char, kMaxTextLength> text_{};
  std::uint8_t length_ = 0;
  bool usb_ = false;
  std::uint8_t bytes_[4] = {};
};

}  // namespace refloq::link

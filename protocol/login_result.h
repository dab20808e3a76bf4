#pragma once
// What a login ends with, and the texts it prints to standard output.
#include <cstdint>

namespace refloq::protocol {

// The numbers of the first five are the documented login results.
enum class LoginOutcome : std::uint8_t {
  kOk = 1,             // login accepted
  kWrongPassword = 2,  // the scanner rejected the login (or its mode)
  kLockedOut = 3,      // too many failed logins
  kNotReady = 4,       // the status reply is not ready
  kUsb = 5,            // the address is the USB device
  kNotFound = 6,       // nothing answered as a scanner: no status reply, or
                       // no answer to the login itself; no lock record sent
};

// Console texts, printed exactly so and without a line break.
inline constexpr char kGetDeviceStatusFailedText[] =
    "Get Device Status Failed!";
inline constexpr char kGetDeviceStatusExtFailedText[] =
    "Get Device Status Ext Failed!";
inline constexpr char kLockedOutText[] =
    "Failed to Login, account locked out. Please try again later.";
inline constexpr char kSetLockFunctionFailedText[] =
    "Set data to lock function Failed!";
inline constexpr char kPasswordIncorrectText[] = "Password is incorrect!";

}  // namespace refloq::protocol

#pragma once
// What a scanner tells about itself without being locked or written: its
// status, its UUID, its firmware version and date stamp (information
// record 4), and what the downgrade guard would say of an update.  Read
// for run reports, the retry of a report and the inventory; each read
// opens and closes a connection of its own and changes nothing on the
// scanner.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/device_address.h"
#include "protocol/device_records.h"
#include "protocol/device_status.h"

namespace refloq::update {

struct ScannerFacts {
  bool answered = false;  // the status query was answered
  protocol::sKestoDeviceStatus status{};
  std::optional<std::string> uuid;  // unset: not read (or not asked for)
  std::optional<protocol::FirmwareInfo> firmware;
  // Unset: the guard's records could not be read (or were not asked for).
  std::optional<bool> downgrade_permitted;
  // A network scanner whose login hands out an enciphered challenge: it
  // has a password.  Unset: not asked.
  std::optional<bool> password_set;
};

struct FactsWanted {
  bool identity = true;   // UUID and information record 4
  bool guard = false;     // the extended information record too
  bool password = false;  // the login mode and challenge (network only)
};

// What an update of the scanner would do, judged from its facts without
// touching it.
enum class UpdateVerdict {
  kUpdate,         // it would be updated (a sleeping one after waking)
  kRefused,        // the downgrade guard would refuse the image
  kBusy,           // not ready, or reporting an error
  kRecovery,       // in recovery mode: the recovery transfer (USB)
  kNeedsPassword,  // a password is set and no login was made
  kUnreachable,    // no answer to a status query
  kCurrent,        // it already reports the version the run expects
};

// logged_in: a login with the user's password was accepted.
// enable_downgrade: the setting; 0 leaves the guard out.
// expected: the version the run expects; a scanner whose information
// record reports it is current, whatever else it says.
UpdateVerdict JudgeUpdate(const ScannerFacts& facts, bool logged_in,
                          int enable_downgrade,
                          std::optional<std::uint32_t> expected = {});
// "update", "refused", "busy", "recovery", "needs-password",
// "unreachable", "current".
const char* VerdictName(UpdateVerdict verdict);

// Reads the facts of one scanner; only what answers is filled in.
ScannerFacts ReadScannerFacts(const link::DeviceAddress& address,
                              FactsWanted wanted);

// The same for several scanners, at most `parallel` at once (an
// unreachable scanner costs the connection's time limit), in the order of
// `addresses`.
std::vector<ScannerFacts> ReadScannerFactsOf(
    const std::vector<link::DeviceAddress>& addresses, FactsWanted wanted,
    int parallel = 8);

// "2.30": the major number, a dot and the minor number in two digits.
std::string VersionText(std::uint32_t version);
// The version of such a text: a major number up to 65535, a dot and
// exactly two digits; nothing for any other text.
std::optional<std::uint32_t> ParseVersionText(std::string_view text);

}  // namespace refloq::update

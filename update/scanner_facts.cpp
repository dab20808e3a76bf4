/*
 * Reads what an update decision needs from each scanner and judges it. ReadScannerFacts reads the
 * status first and stops there when the scanner does not answer or when neither identity nor guard
 * is wanted. ReadScannerFactsOf spreads those reads over a few threads that share one atomic
 * index. JudgeUpdate turns the facts into a verdict, VerdictName gives each verdict a fixed name,
 * and VersionText and ParseVersionText convert a version word to and from text.
 */
#include "update/scanner_facts.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <system_error>
#include <thread>

#include "protocol/command_routines.h"
#include "protocol/login_commands.h"
#include "update/downgrade_guard.h"

namespace refloq::update {

ScannerFacts ReadScannerFacts(const link::DeviceAddress& address,
                              FactsWanted wanted) {
  ScannerFacts facts;
  protocol::StatusReply reply{};
  facts.answered = protocol::ReadDeviceStatus(address, reply).ok();
  if (!facts.answered) return facts;
  facts.status = protocol::DecodeDeviceStatus(reply.data());
  // The password is read only inside this branch, so asking for the password alone reads nothing
  // beyond the status.
  if (!wanted.identity && !wanted.guard) return facts;
  facts.uuid = protocol::ReadDeviceUuid(address);
  protocol::FirmwareInfoRecord info{};
  const bool info_read = protocol::ReadFirmwareInfo(address, info).ok();
  if (info_read) facts.firmware = protocol::DecodeFirmwareInfo(info);
  // USB addresses are never checked for a password; password_set stays unset, which JudgeUpdate
  // treats as no password.
  if (wanted.password && !address.is_usb()) {
    // Without a password the challenge is all zeros: nothing to encipher.
    protocol::LoginChallenge challenge{};
    if (protocol::ReadLoginMode(address).ToOptional() ==
            protocol::kLoginModePassword &&
        protocol::ReadLoginChallenge(address, challenge)) {
      facts.password_set = std::any_of(challenge.begin(), challenge.end(),
                                       [](std::uint8_t b) { return b != 0; });
    }
  }
  // DowngradePermitted takes the basic firmware record, so the guard is judged only when that
  // record was read; otherwise downgrade_permitted stays unset, which JudgeUpdate treats as
  // refused.
  if (wanted.guard && info_read) {
    protocol::ExtendedInfoRecord extended = protocol::NewExtendedInfoRecord();
    if (protocol::ReadExtendedInfo(address, extended)) {
      facts.downgrade_permitted = DowngradePermitted(info, extended);
    }
  }
  return facts;
}

std::vector<ScannerFacts> ReadScannerFactsOf(
    const std::vector<link::DeviceAddress>& addresses, FactsWanted wanted,
    int parallel) {
  std::vector<ScannerFacts> facts(addresses.size());
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    // Each thread takes the next unread index by atomic increment, so every address is read once
    // and each result lands in its own element without a lock.
    for (std::size_t i = next++; i < addresses.size(); i = next++) {
      facts[i] = ReadScannerFacts(addresses[i], wanted);
    }
  };
  // With 10 addresses and parallel 4 there are 4 readers: 3 helper threads plus the calling
  // thread; a parallel of 0 or less counts as 1, and an empty list starts no helper.
  const std::size_t threads = std::min<std::size_t>(
      addresses.size(), static_cast<std::size_t>(std::max(parallel, 1)));
  std::vector<std::thread> workers;
  for (std::size_t i = 1; i < threads; ++i) {
    try {
      workers.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // fewer helpers; this thread reads the rest
    }
  }
  work();
  for (std::thread& worker : workers) worker.join();
  return facts;
}

UpdateVerdict JudgeUpdate(const ScannerFacts& facts, bool logged_in,
                          int enable_downgrade,
                          std::optional<std::uint32_t> expected) {
  if (!facts.answered) return UpdateVerdict::kUnreachable;
  // A scanner already on the expected version is current before its state is looked at, even when
  // busy or in recovery.
  if (expected && facts.firmware && facts.firmware->version == *expected) {
    return UpdateVerdict::kCurrent;
  }
  if (facts.status.wFWInfo == protocol::SCANNER_STATUS_RECOVERY) {
    return UpdateVerdict::kRecovery;
  }
  if (facts.status.wFWInfo != protocol::SCANNER_STATUS_READY ||
      facts.status.dwLastErr != 0) {
    return UpdateVerdict::kBusy;
  }
  if (!logged_in && facts.password_set.value_or(false)) {
    return UpdateVerdict::kNeedsPassword;
  }
  // The guard refuses when its records cannot be read, as the job does.
  if (enable_downgrade != 0 && !facts.downgrade_permitted.value_or(false)) {
    return UpdateVerdict::kRefused;
  }
  return UpdateVerdict::kUpdate;
}

const char* VerdictName(UpdateVerdict verdict) {
  switch (verdict) {
    case UpdateVerdict::kUpdate:
      return "update";
    case UpdateVerdict::kRefused:
      return "refused";
    case UpdateVerdict::kCurrent:
      return "current";
    case UpdateVerdict::kBusy:
      return "busy";
    case UpdateVerdict::kRecovery:
      return "recovery";
    case UpdateVerdict::kNeedsPassword:
      return "needs-password";
    case UpdateVerdict::kUnreachable:
      break;
  }
  return "unreachable";
}

std::string VersionText(std::uint32_t version) {
  char text[16];
  // The high 16 bits print as the major number and the low 16 as the minor with at least two
  // digits: 0x00010005 gives "1.05".
  std::snprintf(text, sizeof text, "%u.%02u", version >> 16, version & 0xFFFFu);
  return text;
}

std::optional<std::uint32_t> ParseVersionText(std::string_view text) {
  const std::size_t dot = text.find('.');
  // The text must be one to five digits, a dot and exactly two digits: "1.05" parses to
  // 0x00010005, while "1.5", ".05" and "123456.00" are rejected.
  if (dot == 0 || dot == std::string_view::npos || dot > 5 ||
      text.size() != dot + 3) {
    return std::nullopt;
  }
  std::uint32_t major = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    major = major * 10 + static_cast<std::uint32_t>(text[i] - '0');
  }
  const char tens = text[dot + 1];
  const char ones = text[dot + 2];
  // Five digits reach 99999, so the major is checked against 16 bits before it is shifted.
  if (major > 0xFFFFu || tens < '0' || tens > '9' || ones < '0' || ones > '9') {
    return std::nullopt;
  }
  const auto minor =
      static_cast<std::uint32_t>((tens - '0') * 10 + (ones - '0'));
  return (major << 16) | minor;
}

}  // namespace refloq::update

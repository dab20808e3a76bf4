// Steps 1 to 9 of UpdateThreadProc: from the start of the job to the
// scanner locked for it, checked and permitted to take the image.
#include "link/device_connection.h"
#include "platform/clock.h"
#include "protocol/command_catalogue.h"
#include "protocol/command_routines.h"
#include "texts/string_ids.h"
#include "update/downgrade_guard.h"
#include "update/update_job_context.h"

namespace refloq::update {
namespace {

using platform::Clock;

inline constexpr std::uint32_t kWakeLimitMs = 60000;
inline constexpr std::uint32_t kWakePollPauseMs = 1000;
// How long the lock's connection waits for the scanner to end it after the
// key (real time; a scanner that keeps it open only delays the next step).
inline constexpr std::uint32_t kLockKeyReadWaitMs = 2000;

// Step 2 (USB): stop the still-image service.
bool StopStillImageService(UpdateJobContext& c) {
  c.Trace("==>Device is usb mode");
  const StepLines stop_service{"==>WIAstop function start",
                               "==>WIAstop function finish",
                               "==>WIAstop fail return"};
  if (!c.Step(
          stop_service, [&c] { return c.wia().StopWIA(); },
          [&c] { c.ExitText(texts::kTextStopWiaFailed); })) {
    return false;
  }
  if (c.wia().IsWIARunning()) {
    c.Trace("==>WIA is running");
    c.Trace(stop_service.start);
    (void)c.wia().StopWIA();  // once more; the job goes on either way
    c.Trace(stop_service.finish);
  }
  return true;
}

// Step 3: the scanner can be reached at all.
bool CheckReachable(UpdateJobContext& c) {
  if (!c.OpenStep({.finish = false, .success = false},
                  [&c] { c.ExitTextCloseOnly(texts::kTextFailedAborted); })) {
    return false;
  }
  c.Trace("==>Close connect start");
  c.Close();
  return true;
}

// Step 4: status check, with the USB control pipe locked; the judgement
// of the reply sets `asleep` for a sleeping network scanner.
bool CheckStatus(UpdateJobContext& c) {
  const auto connection_failed = c.ConnectionFailedExit();
  c.Trace("==>Check device status start");
  if (!c.OpenStep({.finish = false}, connection_failed)) return false;
  if (c.usb()) {
    c.Trace("==>Device is usb mode");
    if (!c.Step(
            StepLinesOf("Control pipe lock"),
            [&c] { return c.LockControlPipe(); },
            [&c] { c.ExitTextCloseOnly(texts::kTextBusyAborted); })) {
      return false;
    }
  }
  if (!c.Step(
          StepLinesOf("Send get device status cmd"),
          [&c] { return c.ExchangeStatus(); }, connection_failed)) {
    return false;
  }

  const protocol::sKestoDeviceStatus status = c.Status();
  if (status.wFWInfo != protocol::SCANNER_STATUS_READY ||
      status.dwLastErr != 0) {
    c.Trace(
        "==>wFWInfo != SCANNER_STATUS_READY || "
        "sKestoDeviceStatus.dwLastErr != 0 return");
    // Busy and in error: both texts, the error's as the final report.
    const bool error = status.dwLastErr != 0;
    if (error && status.wFWInfo != protocol::SCANNER_STATUS_READY) {
      c.job().WriteString(texts::kTextBusyAborted);
    }
    c.ExitTextClose(error ? texts::kTextDeviceError : texts::kTextBusyAborted);
    return false;
  }
  if (status.bSleep == 1 && !c.usb()) {
    c.Trace("==>Device is sleep");
    if (c.environment().wait_for_wake) {
      c.asleep = true;
      return true;
    }
    c.Trace("==>Wait device wake up not select return");
    c.ExitTextCloseOnly(texts::kTextDeviceError);
    return false;
  }
  c.Trace("==>Device is ready");
  c.job().WriteString(texts::kTextReady);
  return true;
}

// Step 5: lock the scanner with a fresh key on a connection of its own.
bool LockScanner(UpdateJobContext& c) {
  const auto connection_failed = c.ConnectionFailedExit();
  c.Trace("==>Lock scanner start");
  if (!c.OpenStep({}, connection_failed)) return false;
  c.lock_key = protocol::NewLockKey();
  if (!c.Step(
          StepLinesOf("Send RS_LOCK_SCANNER cmd"),
          [&c] { return c.SendCommand(protocol::kRsLockScanner); },
          connection_failed) ||
      !c.Step(
          StepLinesOf("Send RS_LOCK_SCANNER data"),
          [&c] { return c.SendBytes(c.lock_key); }, connection_failed)) {
    return false;
  }
  // The key goes without a reply.  The scanner serves each connection on
  // its own, so an unlock sent on the next connection could reach it before
  // the key and leave it locked: close only once the scanner has ended this
  // connection after reading the key.
  link::CloseAfterPeerEnds(c.connection(), kLockKeyReadWaitMs);
  return true;
}

std::string ReadUuid(UpdateJobContext& c) {
  c.Trace("==>Get uuid from nvram start");
  // Empty when none could be read or the scanner holds none: either way
  // there is nothing to find the scanner again by.
  std::string uuid = protocol::ReadDeviceUuid(c.address()).value_or("");
  c.Trace("==>Get uuid from nvram finish");
  return uuid;
}

// Step 7: polls a sleeping scanner until it is awake, at most 60 s.
bool WaitForWake(UpdateJobContext& c) {
  c.Trace("==>Wait scanner wake start");
  c.Trace("==>Into wait scanner wake loop, timeout 60sec");
  const std::uint32_t start = Clock::TickCount();
  bool awake = false;
  while (!awake && !Clock::HasPassed(start, kWakeLimitMs)) {
    if (c.Stopped(&UpdateJobContext::ExitUnlock)) return false;
    // A scanner that refuses or drops the connection is asked again after
    // the loop's pause, never at once.
    if (!c.PollStatus("Send get device status cmd",
                      CloseFailureLine::kWritten)) {
      Clock::Sleep(kWakePollPauseMs);
      continue;
    }
    const protocol::sKestoDeviceStatus status = c.Status();
    if (status.wFWInfo != protocol::SCANNER_STATUS_READY ||
        status.bSleep != 0) {
      c.Trace("==>Wait device wake up, sleep 1sec ");
      Clock::Sleep(kWakePollPauseMs);
      continue;
    }
    c.Trace("==>Device is wake up");
    awake = true;
  }
  if (!awake) {
    c.Trace("==>Into wait scanner wake loop, timeout return");
    c.ExitUnlock(texts::kTextDeviceError);
    return false;
  }
  c.Trace("==>Wait scanner wake finish");
  return true;
}

}  // namespace

bool RunUpdateChecks(UpdateJobContext& c) {
  c.Trace("==>UpdateFw function start");
  // One job per scanner on the machine; the post-recovery update runs in
  // the recovery job, which holds the lock already.
  if (!c.post_recovery() && !c.job().TakeScannerLock()) {
    c.Trace("==>Device is in use by another update return");
    c.ExitText(texts::kTextInUse);
    return false;
  }
  // Between the steps a requested stop ends the job, undoing what it holds
  // by then: nothing, the USB control pipe (locked from the status check
  // on), the scanner lock.
  using Context = UpdateJobContext;
  if (c.usb() && !StopStillImageService(c)) return false;
  if (c.Stopped(&Context::ExitText)) return false;
  if (!CheckReachable(c)) return false;
  if (!CheckStatus(c)) return false;
  if (c.Stopped(&Context::ExitPipeRelease)) return false;
  // No stop right after the lock: its key goes without a reply, and an
  // unlock on a new connection could overtake it.  The next safe point
  // follows the UUID reads, where the other unlocking exits stand.
  if (!LockScanner(c)) return false;

  // From the lock on, a failure unlocks the scanner with the job's key on
  // its way out: a key that dies with the job would leave it locked.
  c.uuid_before = ReadUuid(c);
  if (c.uuid_before.empty()) {
    c.Trace("==>Get uuid from nvram faile return");
    c.ExitUnlock(texts::kTextGetUuidFailed);
    return false;
  }
  c.job().facts().uuid = c.uuid_before;
  if (c.asleep && !WaitForWake(c)) return false;

  c.Trace("==>Compare uuid string start");
  const std::string uuid_again = ReadUuid(c);
  c.Trace("==>Compare uuid string finish");
  if (uuid_again.empty() || uuid_again != c.uuid_before) {
    c.Trace("==>UUID compare fail return");
    // Unreadable: the scanner is still the job's and is unlocked.  Another
    // UUID: another scanner answers, which the job's key cannot unlock.
    if (uuid_again.empty()) {
      c.ExitUnlock(texts::kTextGetUuidFailed);
    } else {
      c.ExitPipeRelease(texts::kTextGetUuidFailed);
    }
    return false;
  }

  if (c.Stopped(&Context::ExitUnlock)) return false;
  if (!c.post_recovery() && c.environment().enable_downgrade != 0 &&
      !PassesDowngradeGuard(c.address())) {
    c.ExitUnlock(texts::kTextCannotDowngrade);
    return false;
  }
  if (c.Stopped(&Context::ExitUnlock)) return false;
  // A dry run ends here: the shell command stops services on the scanner.
  if (c.environment().dry_run) {
    c.Trace("==>Dry run, unlock return");
    c.ExitUnlock(texts::kTextWouldUpdate);
    return false;
  }
  if (!c.usb() && !protocol::SendShellCommand(c.address())) {
    c.ExitUnlock(texts::kTextFailedAborted);
    return false;
  }
  return true;
}

}  // namespace refloq::update

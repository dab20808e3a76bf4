// The recovery transfer shared by both recovery jobs: from the presence
// test to "100%" after the image.  The jobs pass no trace lines.
#include <memory>
#include <new>

#include "firmware/firmware_sum.h"
#include "link/command_exchange.h"
#include "platform/clock.h"
#include "platform/console.h"
#include "protocol/command_catalogue.h"
#include "texts/string_ids.h"
#include "update/recovery_job_context.h"

namespace refloq::update {
namespace {

using platform::Clock;

// The scanner is there at all; the connection is closed again at once.
bool CheckPresence(RecoveryJobContext& c) {
  const bool opened = c.Open();
  c.Close();
  if (!opened) c.job().Finish(texts::kTextFailedAborted);
  return opened;
}

// Takes the image the run chose.  With the checksum applied, the job
// sends a copy whose unset checksum word is filled in; an image whose
// checksum is wrong (or that is too short to hold one) is never sent.
bool TakeImage(RecoveryJobContext& c, bool check_sum) {
  const std::span<const std::uint8_t> chosen = c.environment().firmware;
  if (chosen.empty()) {
    c.job().Finish(texts::kTextFwFileMissing);
    return false;
  }
  if (!check_sum) {
    c.image = chosen;
    return true;
  }
  std::unique_ptr<firmware::FirmwareBytes> copy;
  try {
    copy =
        std::make_unique<firmware::FirmwareBytes>(chosen.begin(), chosen.end());
  } catch (const std::bad_alloc&) {
    // No room for the copy: there is no image to send.
    c.job().Finish(texts::kTextFwFileMissing);
    return false;
  }
  if (firmware::CheckFirmwareSum(*copy) == firmware::FIRMWARE_SUM_ERROR) {
    platform::WriteConsoleText("check sum error\n");
    c.job().Finish(texts::kTextFirmwareCorrupted);
    return false;
  }
  c.image_copy = std::move(copy);
  c.image = *c.image_copy;
  return true;
}

// The scanner must report recovery mode; anything else ends the job and
// nothing is sent.
bool CheckRecoveryMode(RecoveryJobContext& c) {
  if (!c.Open() || !c.ExchangeStatus()) {
    c.ReleaseImage();
    c.UnlockAndClose();
    c.job().Finish(texts::kTextConnectionFailed);
    return false;
  }
  const protocol::sKestoDeviceStatus status = c.Status();
  if (status.wFWInfo == protocol::SCANNER_STATUS_RECOVERY) return true;
  // With an error as well: both texts, the error's as the final report.
  const bool error = status.dwLastErr != 0;
  if (error) c.job().WriteString(texts::kTextNotInRecoveryMode);
  c.job().WriteFinal(error ? texts::kTextDeviceError
                           : texts::kTextNotInRecoveryMode);
  c.ReleaseImage();
  c.UnlockAndClose();
  c.job().FreeSlot();
  return false;
}

// The firmware command and the image in its data phase.
bool SendImage(RecoveryJobContext& c, std::uint16_t parameter) {
  // The status check's connection is closed before the transfer opens its
  // own, so the scanner never holds two of the job's connections.
  c.Close();
  if (!c.Open()) {
    c.ReleaseImage();
    c.UnlockAndClose();
    c.job().Finish(texts::kTextConnectionFailed);
    return false;
  }
  const auto length = static_cast<std::uint32_t>(c.image.size());
  const protocol::CommandBlockBytes block =
      protocol::BuildCommandBlock({protocol::FIRMWARE_TRANSFER, parameter,
                                   protocol::TRANSFER_WRITE, length});
  protocol::StatusReply reply{};  // only its arrival counts
  if (!c.Handled(
          link::ExchangeCommand(c.connection(), block.data(), reply.data()))) {
    c.ReleaseImage();
    c.job().WriteFinal(texts::kTextSendFwFailed);
    c.UnlockAndClose();
    c.job().FreeSlot();
    return false;
  }
  c.job().WriteString(texts::kTextSendingData);
  if (!c.Handled(link::SendData(c.connection(), c.image.data(), length,
                                c.environment().trace_path, 0))) {
    c.ReleaseImage();
    c.UnlockAndClose();
    c.Open();  // its result changes nothing
    c.job().WriteFinal(texts::kTextSendFwFailed);
    c.UnlockAndClose();
    c.job().FreeSlot();
    return false;
  }
  return true;
}

// A percentage that reads nothing from the scanner: a report every pause
// until the time is up.
void RunSimulatedProgress(Job& job, const RecoveryValues& values) {
  int counter = 0;
  const std::uint32_t start = Clock::TickCount();
  while (!Clock::HasPassed(start, values.progress_ms)) {
    job.WriteProgress(counter);
    ++counter;
    if (values.progress_cap && counter > *values.progress_cap) {
      counter = *values.progress_cap;
    }
    Clock::Sleep(values.progress_pause_ms);
  }
}

}  // namespace

bool RecoveryTransfer(RecoveryJobContext& c, const RecoveryValues& values) {
  if (!CheckPresence(c)) return false;
  if (!TakeImage(c, values.check_sum)) return false;
  if (!CheckRecoveryMode(c)) return false;
  c.job().WriteString(texts::kTextReady);
  // The last safe point before the image: a requested stop ends the job.
  if (!c.job().CommitToImage()) {
    c.ReleaseImage();
    c.UnlockAndClose();
    c.job().Finish(texts::kTextCancelled);
    return false;
  }
  if (!SendImage(c, values.parameter)) return false;

  c.ReleaseImage();
  c.job().WriteString(texts::kTextStartingUpdate);
  RunSimulatedProgress(c.job(), values);
  c.job().WriteProgress(100);
  if (values.closing_text_id != 0) {
    Clock::Sleep(values.closing_pause_ms);
    c.job().WriteString(values.closing_text_id);
  }
  c.Close();
  return true;
}

}  // namespace refloq::update

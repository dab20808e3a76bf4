/*
 * Builds the recovery job's context over its connection and runs the course both recovery jobs
 * share: the scanner lock, the still-image service stop, the recovery transfer, an optional
 * follow-up, the service start and the final text. A step that fails has already finished the job,
 * so RunRecoveryJob only returns.
 */
#include "update/recovery_job_context.h"

#include <array>

#include "link/control_pipe.h"
#include "protocol/command_catalogue.h"
#include "texts/string_ids.h"

namespace refloq::update {

RecoveryJobContext::RecoveryJobContext(Job& job,
                                       const UpdateEnvironment& environment)
    : JobConnection(job), job_(job), environment_(environment) {}

StillImageServiceControl& RecoveryJobContext::wia() { return JobWia(wia_); }

void RecoveryJobContext::ReleaseImage() {
  // Clearing the span before the copy is freed keeps image from pointing at freed bytes.
  image = {};
  image_copy.reset();
}

void RecoveryJobContext::UnlockAndClose() {
  UnlockPipe();
  Close();
}

namespace {

// A row per RecoveryJobKind.
constexpr std::array<RecoveryValues, 2> kRecoveryValues{{
    // FIRMWARE_TRANSFER parameter, checksum; simulated progress: length,
    // pause, cap; closing pause and text; final text
    {protocol::FIRMWARE_TRANSFER_RECOVERY_MODE, false, 24000, 240, 99, 0, 0,
     texts::kTextSuccess},
    {protocol::FIRMWARE_TRANSFER_RECOVERY_IMAGE, true, 120000, 1250,
     std::nullopt, 2000, texts::kTextRecoverFwSuccess,
     texts::kTextRecoverFwSuccess},
}};

bool StopServiceForRecovery(RecoveryJobContext& c) {
  bool stopped = c.wia().StopWIA();
  // A second stop is tried only when the first reported success and the service still runs; a
  // first failure is final.
  if (stopped && c.wia().IsWIARunning()) stopped = c.wia().StopWIA();
  if (!stopped) {
    c.job().Finish(texts::kTextStopWiaFailed);
    return false;
  }
  return true;
}

}  // namespace

void RunRecoveryJob(Job& job, const UpdateEnvironment& environment,
                    RecoveryJobKind kind, AfterRecoveryTransfer after) {
  // The table is indexed by the enum value, so its rows must stay in RecoveryJobKind order:
  // kRecoveryMode first, kRecoverFw second.
  const RecoveryValues& values =
      kRecoveryValues[static_cast<std::size_t>(kind)];
  if (!job.TakeScannerLock()) {  // one job per scanner on the machine
    job.Finish(texts::kTextInUse);
    return;
  }
  RecoveryJobContext c(job, environment);
  if (!StopServiceForRecovery(c)) return;
  if (!RecoveryTransfer(c, values)) return;
  if (after != nullptr && !after(c)) return;
  if (!c.wia().StartWIA()) {
    job.Finish(texts::kTextStartWiaFailed);
    return;
  }
  job.Finish(values.success_text_id);
}

}  // namespace refloq::update

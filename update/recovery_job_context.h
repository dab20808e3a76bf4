#pragma once
// The job context of the two recovery jobs and the course they share: the
// service stop, the recovery transfer (the presence test, the job's own
// deciphered image copy, the recovery-mode check and the transfer with its
// simulated progress), and the service start with the final text.  Lives
// on the worker thread for the whole job.
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "firmware/firmware_bytes.h"
#include "update/job.h"
#include "update/job_connection.h"
#include "update/update_environment.h"
#include "update/wia_control.h"

namespace refloq::update {

class RecoveryJobContext : public JobConnection {
 public:
  RecoveryJobContext(Job& job, const UpdateEnvironment& environment);
  RecoveryJobContext(const RecoveryJobContext&) = delete;
  RecoveryJobContext& operator=(const RecoveryJobContext&) = delete;

  Job& job() { return job_; }
  const UpdateEnvironment& environment() const { return environment_; }
  StillImageServiceControl& wia();

  // UnlockControlPipe on the current connection (sent only where a device
  // is open), then CloseConnection.
  void UnlockAndClose();

  // The image the job sends: the run's (UpdateEnvironment::firmware), or
  // the job's own copy of it when its checksum word is filled in first.
  // Empty once released.
  std::span<const std::uint8_t> image;
  std::unique_ptr<firmware::FirmwareBytes> image_copy;
  void ReleaseImage();

 private:
  Job& job_;
  const UpdateEnvironment& environment_;
  std::optional<StillImageServiceControl> wia_;
};

// The two recovery jobs.  Both send the image the run chose (the
// environment's firmware), the same the general update sends.
enum class RecoveryJobKind {
  kRecoveryMode,  // the "USB" row of "Update Start", FIRMWARE_TRANSFER 4
  kRecoverFw,     // "Recover FW", FIRMWARE_TRANSFER 2
};

// What tells the two jobs apart.
struct RecoveryValues {
  std::uint16_t parameter = 0;  // FIRMWARE_TRANSFER parameter
  // CheckFirmwareSum on a copy of the image: an unset checksum word is
  // filled in, and an image whose checksum is wrong is never sent.
  bool check_sum = false;
  // The simulated progress: its length, the pause between texts, and the
  // highest value shown (no cap when unset).
  std::uint32_t progress_ms = 0;
  std::uint32_t progress_pause_ms = 0;
  std::optional<int> progress_cap;
  // After "100%": a pause and a text before the connection closes (none
  // when the text id is 0).
  std::uint32_t closing_pause_ms = 0;
  int closing_text_id = 0;
  // The job's final text when it ends well.
  int success_text_id = 0;
};

// What a recovery job does once the scanner has taken the image: true when
// the job goes on to the service start and its final text; false when it
// has ended the job itself.
using AfterRecoveryTransfer = bool (*)(RecoveryJobContext& context);

// The whole course of a recovery job: stops the still-image service (and
// once more if it still runs; a failed stop ends the job with "Stop, WIA
// Failed, FW Update Aborted."), runs the recovery transfer with the values
// of `kind`, then `after` (when set), then starts the service again and
// ends the job with the kind's final text ("Start WIA Failed." when the
// service does not run).
void RunRecoveryJob(Job& job, const UpdateEnvironment& environment,
                    RecoveryJobKind kind,
                    AfterRecoveryTransfer after = nullptr);

// The recovery transfer: presence test, the run's image (a copy with its
// checksum applied for Recover FW), recovery-mode check, "Ready", the firmware
// command, the image, the simulated progress and "100%".  True when the scanner
// took the image; false when the job has ended with a failure text.
[[nodiscard]] bool RecoveryTransfer(RecoveryJobContext& context,
                                    const RecoveryValues& values);

}  // namespace refloq::update

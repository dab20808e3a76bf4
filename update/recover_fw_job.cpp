// RecoverFwThreadProc and the job side of "Recover FW": the recovery
// transfer with parameter 2 into the USB scanner, reported in row 0 of the
// Device Table.  The scanner is not contacted after the image: the user
// restarts it, as the final text says.
#include <utility>

#include "platform/clock.h"
#include "update/recovery_job_context.h"
#include "update/recovery_workflow.h"

namespace refloq::update {
namespace {

inline constexpr int kRecoverFwSlot = 0;
inline constexpr std::uint32_t kRecoverFwPauseMs = 1000;

}  // namespace

void RecoverFwThreadProc(Job& job, const UpdateEnvironment& environment) {
  RunRecoveryJob(job, environment, RecoveryJobKind::kRecoverFw);
}

bool StartRecoverFw(JobBoard& board, JobReportSink& reports,
                    UpdateEnvironment environment, ThreadLauncher& launcher) {
  bool started = false;
  if (board.slots().TryClaim(kRecoverFwSlot)) {
    board.slots().JoinThread(kRecoverFwSlot);
    reports.WriteJobReport(kRecoverFwSlot, JobReport::Cleared());
    started = LaunchClaimedJob(
        board, kRecoverFwSlot, link::DeviceAddress::Usb(),
        MakeEnvironmentWorker(RecoverFwThreadProc, std::move(environment)),
        launcher, &reports);
  }
  platform::Clock::Sleep(kRecoverFwPauseMs);
  return started;
}

}  // namespace refloq::update

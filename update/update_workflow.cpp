/*
 * Runs an update job: each entry builds one context for the job, plain or post-recovery, and goes
 * on to the firmware transfer, restart wait and final text only when RunUpdateChecks passes.
 */
#include "update/update_workflow.h"

#include <utility>

#include "update/update_job_context.h"

namespace refloq::update {

void UpdateThreadProc(Job& job, const UpdateEnvironment& environment) {
  UpdateJobContext context(job, environment);
  if (RunUpdateChecks(context)) RunTransferAndFinish(context);
}

void RunPostRecoveryUpdate(Job& job, const UpdateEnvironment& environment) {
  UpdateJobContext context(job, environment, WorkflowVariant::kPostRecovery);
  if (RunUpdateChecks(context)) RunTransferAndFinish(context);
}

JobWorker MakeUpdateWorker(UpdateEnvironment environment) {
  // The worker runs the plain variant; only RunPostRecoveryUpdate runs the post-recovery one.
  return MakeEnvironmentWorker(UpdateThreadProc, std::move(environment));
}

}  // namespace refloq::update

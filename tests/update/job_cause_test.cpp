// The cause a failed job's final report carries: the link failure that
// failed its step, and none where the scanner answered and the job judged
// the answer.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "link/link_cause.h"
#include "protocol/command_catalogue.h"
#include "tests/update/workflow_fixture.h"

namespace refloq::update::testing {
namespace {

using link::LinkCause;

struct CauseCase {
  const char* name;
  std::function<void(WorkflowFixture&)> setup;
  std::string final_text;
  std::optional<LinkCause> cause;
};

// The status query's reply goes wrong as `action` says.
std::function<void(WorkflowFixture&)> FailStatusReply(sim::FaultAction action,
                                                      std::uint32_t bytes = 0) {
  return [=](WorkflowFixture& f) {
    f.engine().AddFault({protocol::GET_DEVICE_STATUS,
                         {},
                         sim::FaultPhase::kReply,
                         action,
                         bytes});
  };
}

class JobCause : public WorkflowFixture,
                 public ::testing::WithParamInterface<CauseCase> {};

TEST_P(JobCause, FinalReportCarriesTheLinkCause) {
  const CauseCase& c = GetParam();
  c.setup(*this);
  RunJob(Transport::kTcp);
  const std::vector<JobReport> reports = rows_.ReportsOf(0);
  ASSERT_FALSE(reports.empty());
  const JobReport& last = reports.back();
  EXPECT_EQ(last.outcome, JobOutcome::kFailed);
  EXPECT_EQ(Texts().back(), c.final_text);
  EXPECT_EQ(last.cause, c.cause);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JobCause,
    ::testing::Values(
        CauseCase{
            "RefusingAddress",
            [](WorkflowFixture& f) { f.engine().SetRefuseConnections(true); },
            "Failed, FW Update Aborted.", LinkCause::kRefused},
        CauseCase{"SilentScanner", FailStatusReply(sim::FaultAction::kSilent),
                  "Connection Failed, FW Update Aborted.",
                  LinkCause::kTimedOut},
        CauseCase{
            "ClosedMidReply", FailStatusReply(sim::FaultAction::kClose, 10),
            "Connection Failed, FW Update Aborted.", LinkCause::kShortReply},
        // The scanner answered busy: the job judged it, no link failed.
        CauseCase{"BusyScannerHasNoLinkCause",
                  [](WorkflowFixture& f) {
                    f.engine().UpdateState(
                        [](sim::ScannerState& s) { s.status.wFWInfo = 1; });
                  },
                  "Busy, FW Update Aborted.", std::nullopt}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
}  // namespace refloq::update::testing

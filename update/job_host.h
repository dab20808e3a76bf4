#pragma once
// What the update engine needs of whoever follows the jobs (the engine's
// runs, the tests): a sink for each job's reports and a word when no job
// is left.  Jobs report data (JobReport); the text a user reads is made
// where it is shown (StatusText), so hosts decide from ids and outcomes.
#include "link/device_address.h"
#include "update/job_report.h"

namespace refloq::update {

// The reports of the jobs, by the job's row (its slot).  Called from
// worker threads and from the starter; each call returns when the report
// is taken.
class JobReportSink {
 public:
  virtual ~JobReportSink() = default;
  virtual void WriteJobReport(int row, const JobReport& report) = 0;
  // The job of `row` has begun on its own thread (before its first
  // report).  Rows that never get a job (a stop, a limit, no free slot)
  // get reports without this.
  virtual void JobBegan(int /*row*/, const link::DeviceAddress& /*address*/) {}
};

// Told when no job is busy and no start is under way.
class IdleListener {
 public:
  virtual ~IdleListener() = default;
  virtual void JobsIdle() = 0;
};

}  // namespace refloq::update

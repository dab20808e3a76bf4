#pragma once
// What an update run tells its subscribers, as data: a job began, a job
// reported (a text id with its numbers, a percentage, or a cleared row),
// a job ended (its outcome, the cause of a failure, the time), the USB
// scanner's state read to choose its job, a notice, and that no job is
// left.  The text a user reads is made from the data where it is shown.
//
// Threads: events come from the thread that starts the run and from the
// jobs' workers, several at once; a subscriber must take them from any
// thread and must not wait for the engine inside one.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

#include "engine/finding.h"
#include "link/device_address.h"
#include "link/link_cause.h"
#include "update/job_report.h"
#include "update/usb_state.h"

namespace refloq::engine {

using update::UsbState;
using WallTime = std::chrono::system_clock::time_point;
using update::JobFacts;
using update::JobOutcome;
using update::JobReport;
// The text of a report with the program's texts.
using update::StatusText;
using update::UiStringLoader;

// Which of the engine's jobs an event is about: a job of an update run
// (the general workflow or, for a USB scanner in recovery mode, the
// recovery transfer), or the Recover FW job.
enum class JobKind : std::uint8_t { kUpdate, kRecoverFw };

struct JobStartedEvent {
  JobKind kind = JobKind::kUpdate;
  int row = 0;
  link::DeviceAddress address;
  WallTime time;
};

// Every report of a row, in order: the row cleared before its job, each
// text or percentage, and the final report.
struct JobReportedEvent {
  JobKind kind = JobKind::kUpdate;
  int row = 0;
  link::DeviceAddress address;
  JobReport report;
  WallTime time;
};

// The final report of a row, with or without a job (a row that may not
// start ends "Not Started, ..." without one).
struct JobEndedEvent {
  JobKind kind = JobKind::kUpdate;
  int row = 0;
  link::DeviceAddress address;
  JobOutcome outcome = JobOutcome::kFailed;
  int text_id = 0;
  std::optional<link::LinkCause> cause;
  bool had_job = false;
  WallTime time;
};

class RunListener {
 public:
  virtual ~RunListener() = default;
  virtual void OnJobStarted(const JobStartedEvent& /*event*/) {}
  virtual void OnJobReported(const JobReportedEvent& /*event*/) {}
  virtual void OnJobEnded(const JobEndedEvent& /*event*/) {}
  // The USB scanner's status (QueryUsbStatus's value) as the run read it
  // to choose the job of a "USB" row.
  virtual void OnUsbStateRead(UsbState /*state*/) {}
  // A notice of a job's search for its restarted scanner (the probe
  // template missing).
  virtual void OnNotice(const SearchNotice& /*notice*/) {}
  // No job is busy and no start is under way.
  virtual void OnIdle() {}
};

}  // namespace refloq::engine

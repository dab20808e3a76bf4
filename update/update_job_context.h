#pragma once
// The job context of UpdateThreadProc: the step pattern (trace lines,
// exchange, failure exit) and the failure exits that its two halves share.
// Lives on the worker thread for the whole job.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/device_connection.h"
#include "link/trace_lines.h"
#include "protocol/command_block.h"
#include "protocol/command_catalogue.h"
#include "protocol/device_status.h"
#include "protocol/lock_key.h"
#include "update/job.h"
#include "update/job_connection.h"
#include "update/update_environment.h"
#include "update/wia_control.h"

namespace refloq::update {

// The general workflow as its own job, or as the second half of a USB
// recovery-mode job whose scanner came back ready without its information
// record: then the downgrade guard, the record check before the firmware
// command (and its pause) and two trace lines of the progress loop are
// left out.
enum class WorkflowVariant { kUpdate, kPostRecovery };

// The trace lines of one workflow step: before it, after it (none when
// empty), and before its failure exit.
struct StepLines {
  std::string start;
  std::string finish;
  std::string failed;
};
// The usual lines of step `name`: "==><name> start", "==><name> finish"
// and "==><name> fail return".
StepLines StepLinesOf(std::string_view name);

// Which optional lines opening the connection as a step writes:
// "==>Open connect finish" after the attempt, "==>Open connect success"
// after a success.
struct OpenLines {
  bool finish = true;
  bool success = true;
};

// Whether a status poll whose connection fails to close says so
// ("==>Close connect fail").
enum class CloseFailureLine { kNone, kWritten };

class UpdateJobContext : public JobConnection {
 public:
  UpdateJobContext(Job& job, const UpdateEnvironment& environment,
                   WorkflowVariant variant = WorkflowVariant::kUpdate);
  // The service handles close with it, then the connection.
  UpdateJobContext(const UpdateJobContext&) = delete;
  UpdateJobContext& operator=(const UpdateJobContext&) = delete;

  Job& job() { return job_; }
  const UpdateEnvironment& environment() const { return environment_; }
  const link::DeviceAddress& address() const { return job_.address(); }
  bool usb() const { return job_.is_usb(); }
  bool post_recovery() const {
    return variant_ == WorkflowVariant::kPostRecovery;
  }
  StillImageServiceControl& wia();

  void Trace(std::string_view line) const;

  // One step with its trace lines: runs `operation` (true when done); when
  // it fails, writes the failure line and ends the job through `exit`, the
  // job's final report carrying the cause of the link failure that failed
  // the step (if one did).  Returns whether the job goes on.
  template <typename Operation, typename Exit>
  [[nodiscard]] bool Step(const StepLines& lines, Operation&& operation,
                          Exit&& exit) {
    Trace(lines.start);
    TakeLinkFailure();  // a failure the job went past is not this step's
    const bool done = operation();
    if (!lines.finish.empty()) Trace(lines.finish);
    if (done) return true;
    if (const auto cause = TakeLinkFailure()) job_.NoteLinkFailure(*cause);
    Trace(lines.failed);
    exit();
    return false;
  }
  // Opens the job's connection as a step ("==>Open connect ...").
  template <typename Exit>
  [[nodiscard]] bool OpenStep(OpenLines lines, Exit&& exit) {
    StepLines open = StepLinesOf("Open connect");
    if (!lines.finish) open.finish.clear();
    const auto open_connection = [this] { return Open(); };
    const bool opened = Step(open, open_connection, exit);
    if (opened && lines.success) Trace(link::trace_lines::kOpenConnectSuccess);
    return opened;
  }
  // Closes the connection between "==>Close connect start" and
  // "==>Close connect finish".
  void TracedClose();
  // One status poll on a connection of its own, as the waiting loops make
  // it: "==>Open connect start" (and no more lines when the connection
  // cannot be opened), "==>Open connect finish", GET_DEVICE_STATUS between
  // "==><exchange> start" and "==><exchange> finish", then the close
  // between its lines.  True when the reply was read and the connection
  // closed.
  [[nodiscard]] bool PollStatus(std::string_view exchange,
                                CloseFailureLine close_failure);

  // The exchanges of the steps on the open connection; true when done.
  // A command block and its reply (which only has to arrive).
  [[nodiscard]] bool SendCommand(const protocol::CommandDefinition& definition);
  // A command block alone.
  [[nodiscard]] bool SendCommandBlock(const protocol::CommandBlockBytes& block);
  // A data phase.
  [[nodiscard]] bool SendBytes(std::span<const std::uint8_t> bytes);
  // The status reply after a data phase, into the status reply.
  [[nodiscard]] bool ReceiveStatus();
  // USB: locks the control pipe of the open device.
  [[nodiscard]] bool LockControlPipe();

  // The failure exits; each writes the final report `text_id` and ends the
  // job.
  void ExitText(int text_id);
  void ExitClose(int text_id);
  void ExitTextClose(int text_id);
  // As ExitTextClose, but the control pipe is left alone (the job has not
  // locked it, or its lock was refused).
  void ExitTextCloseOnly(int text_id);
  void ExitPipeRelease(int text_id);
  void ExitUnlock(int text_id);
  // For Step: the exit of a step that lost the connection (ExitClose with
  // "Connection Failed, ...").
  std::function<void()> ConnectionFailedExit();
  // The firmware unlock exit, with the two trace lines around the key.
  void ExitFirmwareUnlock(std::string_view key_start,
                          std::string_view key_finish);

  // A safe point before the image: when a stop was requested, ends the job
  // "Cancelled, ..." through `exit` (the exit that undoes what the job
  // holds by then) and returns true.
  bool Stopped(void (UpdateJobContext::*exit)(int text_id));

  // USB: unlocks the control pipe, through a connection of its own when
  // the job's connection holds no device.  Network: nothing.
  void ReleaseControlPipe();
  // Sends REFLOQ_UNLOCK_SCANNER with the job's key on the open connection;
  // the trace lines around the key are written only when given.
  bool SendUnlock(std::string_view key_start = {},
                  std::string_view key_finish = {});

  protocol::LockKey lock_key{};
  std::string uuid_before;
  bool asleep = false;

 private:
  Job& job_;
  const UpdateEnvironment& environment_;
  const WorkflowVariant variant_;
  std::optional<StillImageServiceControl> wia_;
};

// The two halves of the workflow.  Each returns true when the job goes on;
// false when it has ended through an exit.
[[nodiscard]] bool RunUpdateChecks(UpdateJobContext& context);  // steps 1 to 9
void RunTransferAndFinish(UpdateJobContext& context);  // steps 10 to 15

}  // namespace refloq::update

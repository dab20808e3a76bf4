/*
 * Implements the update job's shared context. Trace sends each step line to the trace file and to
 * the optional sink. The exchange helpers pass every link result through Handled. The exits differ
 * in what they undo: the USB pipe, the connection or the scanner lock. ExitText, ExitClose,
 * ExitPipeRelease and ExitUnlock end through Finish, while ExitTextClose, ExitTextCloseOnly and
 * ExitFirmwareUnlock write the final text before cleaning up and free the slot last.
 */
#include "update/update_job_context.h"

#include "link/command_exchange.h"
#include "link/control_pipe.h"
#include "link/trace.h"
#include "link/trace_lines.h"
#include "protocol/command_catalogue.h"
#include "texts/string_ids.h"

namespace refloq::update {

// For example, "Lock scanner" gives "==>Lock scanner start", "==>Lock scanner finish" and "==>Lock
// scanner fail return".
StepLines StepLinesOf(std::string_view name) {
  const std::string line = "==>" + std::string(name);
  return {line + " start", line + " finish", line + " fail return"};
}

UpdateJobContext::UpdateJobContext(Job& job,
                                   const UpdateEnvironment& environment,
                                   WorkflowVariant variant)
    : JobConnection(job),
      job_(job),
      environment_(environment),
      variant_(variant) {}

StillImageServiceControl& UpdateJobContext::wia() { return JobWia(wia_); }

void UpdateJobContext::Trace(std::string_view line) const {
  link::AppendTraceLine(line, environment_.trace_path, 0);
  // The sink gets the job's address and row, so lines from workers running at once can be told
  // apart; with no sink, lines go only to the trace file.
  if (environment_.steps) environment_.steps->Step(address(), job_.row(), line);
}

void UpdateJobContext::TracedClose() {
  Trace(link::trace_lines::kCloseConnectStart);
  Close();
  Trace(link::trace_lines::kCloseConnectFinish);
}

bool UpdateJobContext::PollStatus(std::string_view exchange,
                                  CloseFailureLine close_failure) {
  Trace(link::trace_lines::kOpenConnectStart);
  if (!Open()) return false;
  Trace(link::trace_lines::kOpenConnectFinish);
  const StepLines lines = StepLinesOf(exchange);
  Trace(lines.start);
  bool read = ExchangeStatus();
  Trace(lines.finish);
  Trace(link::trace_lines::kCloseConnectStart);
  // A failed close makes the whole poll fail even when the status reply was read, so the caller
  // treats it like no reply.
  if (!Close()) {
    if (close_failure == CloseFailureLine::kWritten) {
      Trace(link::trace_lines::kCloseConnectFail);
    }
    read = false;
  }
  Trace(link::trace_lines::kCloseConnectFinish);
  return read;
}

bool UpdateJobContext::SendCommand(
    const protocol::CommandDefinition& definition) {
  const protocol::CommandBlockBytes block =
      protocol::BuildCommandBlock(definition);
  protocol::StatusReply reply{};
  // The reply buffer is local and thrown away: only the reply's arrival decides the result.
  return Handled(
      link::ExchangeCommand(connection(), block.data(), reply.data()));
}

bool UpdateJobContext::SendCommandBlock(
    const protocol::CommandBlockBytes& block) {
  return Handled(link::SendCommandOnly(connection(), block.data()));
}

bool UpdateJobContext::SendBytes(std::span<const std::uint8_t> bytes) {
  return Handled(link::SendData(connection(), bytes.data(),
                                static_cast<std::uint32_t>(bytes.size()),
                                environment_.trace_path, 0));
}

bool UpdateJobContext::ReceiveStatus() {
  return Handled(link::ReceiveData(connection(), status_reply.data(),
                                   protocol::kStatusReplySize,
                                   environment_.trace_path, 0));
}

bool UpdateJobContext::LockControlPipe() {
  return Handled(link::LockControlPipe(connection()));
}

void UpdateJobContext::ExitText(int text_id) { job_.Finish(text_id); }

// The member pointer lets each safe point pick the exit that matches what the job holds by then;
// that exit is always given kTextCancelled.
bool UpdateJobContext::Stopped(void (UpdateJobContext::*exit)(int text_id)) {
  if (!job_.StopRequested()) return false;
  Trace(link::trace_lines::kStopRequestedReturn);
  (this->*exit)(texts::kTextCancelled);
  return true;
}

void UpdateJobContext::ExitClose(int text_id) {
  UnlockPipe();  // nothing without a USB device
  Close();
  job_.Finish(text_id);
}

void UpdateJobContext::ExitTextClose(int text_id) {
  // The final text is written before the pipe is unlocked and the connection closed; freeing the
  // slot comes last.
  job_.WriteFinal(text_id);
  UnlockPipe();
  Close();
  job_.FreeSlot();
}

std::function<void()> UpdateJobContext::ConnectionFailedExit() {
  return [this] { ExitClose(texts::kTextConnectionFailed); };
}

void UpdateJobContext::ExitTextCloseOnly(int text_id) {
  job_.WriteFinal(text_id);
  Close();
  job_.FreeSlot();
}

void UpdateJobContext::ReleaseControlPipe() {
  if (!usb()) return;
  // The pipe is unlocked on the job's connection while it still holds a device; otherwise a fresh
  // connection is opened only for the unlock, and it is closed even when opening failed.
  if (connection().usb_device) {
    UnlockPipe();
    return;
  }
  if (Open()) UnlockPipe();
  Close();
}

void UpdateJobContext::ExitPipeRelease(int text_id) {
  if (usb()) {
    Open();
    UnlockPipe();
    Close();
  }
  job_.Finish(text_id);
}

bool UpdateJobContext::SendUnlock(std::string_view key_start,
                                  std::string_view key_finish) {
  // An empty key_start also leaves out the unlock command's two lines, not only the key's start
  // line. ExitUnlock passes neither line, so it writes no trace lines here.
  if (!key_start.empty()) Trace(link::trace_lines::kSendUnlockCmdStart);
  const bool sent = SendCommand(protocol::kRefloqUnlockScanner);
  if (!key_start.empty()) Trace(link::trace_lines::kSendUnlockCmdFinish);
  if (!sent) return false;
  if (!key_start.empty()) Trace(key_start);
  const bool key_sent = SendBytes(lock_key);
  if (!key_finish.empty()) Trace(key_finish);
  return key_sent;
}

void UpdateJobContext::ExitUnlock(int text_id) {
  if (usb()) {
    // The pipe is released on a connection of its own first; a second connection then carries the
    // scanner unlock with the job's key.
    Open();
    UnlockPipe();
    Close();
  }
  if (Open()) SendUnlock();  // the result changes nothing
  Close();
  job_.Finish(text_id);
}

void UpdateJobContext::ExitFirmwareUnlock(std::string_view key_start,
                                          std::string_view key_finish) {
  // Unlike ExitUnlock, this exit unlocks the pipe on the current connection and closes it before
  // reopening one for the key.
  if (usb()) {
    Trace(link::trace_lines::kControlPipeUnlockStart);
    UnlockPipe();
    Trace(link::trace_lines::kControlPipeUnlockFinish);
  }
  TracedClose();
  Trace(link::trace_lines::kOpenConnectStart);
  const bool opened = Open();
  Trace(link::trace_lines::kOpenConnectFinish);
  if (opened) SendUnlock(key_start, key_finish);
  // The final text is the send-firmware failure whether or not the unlock went through.
  job_.WriteFinal(texts::kTextSendFwFailed);
  UnlockPipe();
  Close();
  job_.FreeSlot();
}

}  // namespace refloq::update

/*
 * Wraps one job's device connection: initialised on construction, then closed and its sockets
 * cleaned up on destruction. Open, Close and ExchangeStatus pass their link status through
 * Handled, which records a failure's cause until TakeLinkFailure hands it over and clears it.
 */
#include "update/job_connection.h"

#include <utility>

#include "link/command_exchange.h"
#include "link/control_pipe.h"
#include "link/link_messages.h"
#include "protocol/command_catalogue.h"

namespace refloq::update {

JobConnection::JobConnection(const Job& job) : job_(job) {
  link::InitConnection(connection_);
}

JobConnection::~JobConnection() {
  // A destructor cannot report the close result, and the socket cleanup follows whether the close
  // succeeded or not.
  link::CloseConnection(connection_).Ignore();
  link::CleanupSockets(connection_);
}

bool JobConnection::Handled(const link::LinkStatus& status) {
  link::PrintLinkFailure(connection_);
  // A success leaves an earlier cause in place, so it survives until taken.
  if (!status) link_failure_ = status.cause();
  return status.ok();
}

std::optional<link::LinkCause> JobConnection::TakeLinkFailure() {
  // Returns the held cause and resets it in one step; a second call gives nullopt.
  return std::exchange(link_failure_, std::nullopt);
}

bool JobConnection::Open() {
  return Handled(link::OpenConnection(connection_, job_.address()));
}

bool JobConnection::Close() {
  return Handled(link::CloseConnection(connection_));
}

bool JobConnection::ExchangeStatus() {
  const protocol::CommandBlockBytes block =
      protocol::BuildCommandBlock(protocol::kGetDeviceStatus);
  return Handled(
      link::ExchangeCommand(connection_, block.data(), status_reply.data()));
}

void JobConnection::UnlockPipe() {
  link::UnlockControlPipe(connection_).Ignore();
  // The diagnosis is still printed, but no failure cause is recorded, since Handled is bypassed.
  link::PrintLinkFailure(connection_);
}

protocol::sKestoDeviceStatus JobConnection::Status() const {
  // Decodes whatever the last exchange left; before any exchange the reply is zero-initialised.
  return protocol::DecodeDeviceStatus(status_reply.data());
}

}  // namespace refloq::update

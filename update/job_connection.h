#pragma once
// One job's connection to its scanner, opened again for each step, and the
// status reply that its status exchanges fill.  Closed, and the job's use
// of the sockets ended, when it goes.  Every link operation of a job passes
// through Handled: the link's console diagnosis is printed there, right
// after the operation as the job meets it, and the cause of the last
// failure is kept for the step that decides on it.
#include <optional>

#include "link/device_connection.h"
#include "link/link_cause.h"
#include "protocol/device_status.h"
#include "update/job.h"

namespace refloq::update {

class JobConnection {
 public:
  explicit JobConnection(const Job& job);
  ~JobConnection();
  JobConnection(const JobConnection&) = delete;
  JobConnection& operator=(const JobConnection&) = delete;

  link::DeviceConnection& connection() { return connection_; }
  // Opens the connection to the job's address, replacing the last one.
  bool Open();
  bool Close();
  // GET_DEVICE_STATUS on the open connection into the status reply.
  bool ExchangeStatus();
  // Unlocks the USB control pipe of the open device; nothing without one.
  // For the exits, where its result changes nothing.
  void UnlockPipe();
  protocol::sKestoDeviceStatus Status() const;

  // Prints the link's diagnosis of `status`, keeps its cause when it
  // failed, and says whether it succeeded.
  bool Handled(const link::LinkStatus& status);
  // The cause of the last link operation that failed since the last call,
  // and forgets it.
  std::optional<link::LinkCause> TakeLinkFailure();

  protocol::StatusReply status_reply{};

 private:
  const Job& job_;
  link::DeviceConnection connection_;
  std::optional<link::LinkCause> link_failure_;
};

}  // namespace refloq::update

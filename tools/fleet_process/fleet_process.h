#pragma once
// A simulated fleet in a child process of its own, for the programs that
// measure or soak the jobs (Linux): the fleet's threads, sockets and memory
// stay out of the process whose figures are read.
#include <sys/types.h>

#include <cstdio>
#include <functional>

namespace refloq::tools {

// The parent's side of a started fleet process.
struct FleetProcess {
  pid_t pid = -1;
  // What the child writes: its first line once its fleet is up, then its
  // report.  The parent closes it when done.
  FILE* status = nullptr;
  // Closed by the parent to tell the child to report and end.
  int control = -1;
};

// Forks; the child runs `run(status_fd, control_fd)` and exits with what it
// returns.  Call it before the parent starts any thread.  False when a pipe
// or the fork cannot be made.
bool StartFleetProcess(
    const std::function<int(int status_fd, int control_fd)>& run,
    FleetProcess& process);

}  // namespace refloq::tools

/*
 * Forks a child that runs the given function with the write end of a status pipe and the read end
 * of a control pipe, then exits with its result. The parent keeps the opposite ends, with status
 * wrapped as a FILE* for reading.
 */
#include "tools/fleet_process/fleet_process.h"

#include <unistd.h>

namespace refloq::tools {

bool StartFleetProcess(
    const std::function<int(int status_fd, int control_fd)>& run,
    FleetProcess& process) {
  int status_pipe[2];
  int control_pipe[2];
  if (pipe(status_pipe) != 0) return false;
  if (pipe(control_pipe) != 0) {
    close(status_pipe[0]);
    close(status_pipe[1]);
    return false;
  }
  const pid_t child = fork();
  if (child < 0) {
    for (const int fd :
         {status_pipe[0], status_pipe[1], control_pipe[0], control_pipe[1]}) {
      close(fd);
    }
    return false;
  }
  if (child == 0) {
    close(status_pipe[0]);
    close(control_pipe[1]);
    // _exit keeps the child from running the parent's atexit handlers or flushing copied stdio
    // buffers.
    _exit(run(status_pipe[1], control_pipe[0]));
  }
  close(status_pipe[1]);
  close(control_pipe[0]);
  process.pid = child;
  process.status = fdopen(status_pipe[0], "r");
  process.control = control_pipe[1];
  return process.status != nullptr;
}

}  // namespace refloq::tools

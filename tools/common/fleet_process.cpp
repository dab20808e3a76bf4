/*
 * Runs a caller's function in a forked child joined to the parent by two pipes. The child writes
 * lines on the status pipe, which the parent reads through a FILE*, and the parent ends the
 * child's wait by closing the control pipe. StartFleetProcess returns only after reading the
 * child's first line, which ReportReadyAndWait writes before it blocks. ReadReceivedImages then
 * parses the report lines that follow.
 */
#include "tools/common/fleet_process.h"

#include <unistd.h>

#include <sstream>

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
  // The child keeps only the status write end and the control read end, so the parent's close of
  // its control end gives the child EOF.
  if (child == 0) {
    close(status_pipe[0]);
    close(control_pipe[1]);
    // _exit ends the child without running exit handlers or flushing stdio buffers copied by fork.
    _exit(run(status_pipe[1], control_pipe[0]));
  }
  // Closing the parent's status write end lets fgets see EOF if the child ends before its ready
  // line.
  close(status_pipe[1]);
  close(control_pipe[0]);
  process.pid = child;
  process.status = fdopen(status_pipe[0], "r");
  process.control = control_pipe[1];
  if (process.status == nullptr) return false;
  char ready[64];
  return std::fgets(ready, sizeof ready, process.status) != nullptr;
}

bool ReportReadyAndWait(int status_fd, int control_fd) {
  const char ready[] = "ready\n";
  if (write(status_fd, ready, sizeof ready - 1) < 0) return false;
  char byte;
  // Loops until the parent closes the control pipe (read returns 0) or a read fails.
  while (read(control_fd, &byte, 1) > 0) {
  }
  return true;
}

bool ReadReceivedImages(FILE* status, ReceivedImagesLine& line,
                        const std::string& end_mark) {
  char text[8192];
  if (std::fgets(text, sizeof text, status) == nullptr) return false;
  // fgets keeps the newline, so end_mark must include it too.
  if (!end_mark.empty() && text == end_mark) return false;
  std::istringstream fields(text);
  int count = 0;
  line.address.clear();
  line.images.clear();
  fields >> line.address >> count;
  for (int i = 0; i < count; ++i) {
    std::string length, sha;
    fields >> length >> sha;
    line.images.push_back(length + " " + sha);
  }
  return true;
}

std::string ScannerAddress(int i) { return "127.0.0." + std::to_string(2 + i); }

}  // namespace refloq::tools

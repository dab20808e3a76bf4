#pragma once
// A simulated fleet in a child process of its own, for the programs that
// measure or soak the jobs (Linux): the fleet's threads, sockets and memory
// stay out of the process whose figures are read.
#include <sys/types.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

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
// returns.  Returns once the child has said its fleet is up
// (ReportReadyAndWait).  Call it before the parent starts any thread.
// False when a pipe or the fork cannot be made or the child ended before
// its fleet was up.
bool StartFleetProcess(
    const std::function<int(int status_fd, int control_fd)>& run,
    FleetProcess& process);

// The child's side: tells the parent its fleet is up, then waits until the
// parent closes the control pipe (the request for the report).  False when
// the status pipe cannot be written.
bool ReportReadyAndWait(int status_fd, int control_fd);

// One line of a fleet's report ("ADDRESS COUNT [LENGTH SHA256]...", as
// sim::DescribeReceivedImages writes it): the scanner's address and each
// image it received whole as "LENGTH SHA256".
struct ReceivedImagesLine {
  std::string address;
  std::vector<std::string> images;
};
// Reads the next line of the report; false at its end, or at a line that
// is `end_mark` exactly (a report of several fleets).
bool ReadReceivedImages(FILE* status, ReceivedImagesLine& line,
                        const std::string& end_mark = "");

// The address of scanner i of a benchmark's or the soak's fleet: 127.0.0.2
// and up.
std::string ScannerAddress(int i);

}  // namespace refloq::tools

#pragma once
// Runs a program to its end and measures it from outside: wall time, the
// CPU time of the process (user + system) and its peak resident memory.
#include <string>
#include <vector>

namespace refloq::bench {

struct ProcessRun {
  bool ok = false;  // started and exited with status 0
  double wall_seconds = 0;
  double cpu_seconds = 0;
  double peak_mib = 0;  // the process's maximum resident set
};

// argv[0] is the program: a path, or a name looked up in PATH.  Standard output
// and standard error go to /dev/null.  Linux only.
ProcessRun RunProcess(const std::vector<std::string>& argv);

// Starts programs from a small helper process forked at once, so that the
// peak memory reported for a program is its own: Linux carries the peak of
// the process that calls exec into the new program's figure, and the
// benchmark itself holds the image twice by the time it starts one.
// Create it before the benchmark takes much memory.
class ProcessLauncher {
 public:
  ProcessLauncher();
  ~ProcessLauncher();  // ends the helper
  ProcessLauncher(const ProcessLauncher&) = delete;
  ProcessLauncher& operator=(const ProcessLauncher&) = delete;

  // RunProcess in the helper; a run that is not ok when the helper is gone.
  ProcessRun Run(const std::vector<std::string>& argv);

 private:
  int to_helper_ = -1;
  int from_helper_ = -1;
  int helper_ = -1;
};

}  // namespace refloq::bench

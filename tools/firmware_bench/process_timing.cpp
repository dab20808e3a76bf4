/*
 * Runs a program with its output discarded, waits for it with wait4 and turns that child's own
 * resource usage into a ProcessRun. ProcessLauncher forks a helper at construction. Each Run sends
 * the argument list down a request pipe and blocks until the helper answers through a second pipe.
 * The helper runs RunProcess and writes the ProcessRun back as raw bytes. Closing the request pipe
 * in the destructor is what ends the helper.
 */
#include "tools/firmware_bench/process_timing.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

// The child is passed this environment, so it inherits the caller's variables.
extern char** environ;

namespace refloq::bench {
namespace {

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) +
         static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

ProcessRun RunProcess(const std::vector<std::string>& argv) {
  ProcessRun run;
  // posix_spawnp needs a null-terminated char* array; the strings stay owned by argv for the whole
  // call.
  std::vector<char*> args;
  for (const std::string& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  // The clock starts before the spawn, so wall time includes starting the program.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned =
      posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // On a failed spawn or wait the run stays at its defaults: ok is false and every figure is zero.
  if (spawned != 0) return run;
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this one child only, not the total of all children.
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wall_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
          .count();
  run.cpu_seconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  // On Linux ru_maxrss is in KiB, so 204800 becomes 200 MiB.
  run.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
  // A program killed by a signal counts as not ok, as does a nonzero exit.
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

namespace {

// The loop is needed because a pipe may take or give fewer bytes than asked; zero or an error ends
// it with false.
bool WriteAll(int fd, const void* data, std::size_t length) {
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    const ssize_t count = write(fd, bytes, length);
    if (count <= 0) return false;
    bytes += count;
    length -= static_cast<std::size_t>(count);
  }
  return true;
}

bool ReadAll(int fd, void* data, std::size_t length) {
  auto* bytes = static_cast<char*>(data);
  while (length > 0) {
    const ssize_t count = read(fd, bytes, length);
    if (count <= 0) return false;
    bytes += count;
    length -= static_cast<std::size_t>(count);
  }
  return true;
}

// A request is the argument count, then each argument's length and bytes;
// the answer is the ProcessRun itself (both ends are the same program).
bool ReadRequest(int fd, std::vector<std::string>& argv) {
  std::size_t count = 0;
  // A zero count is rejected because argv[0] must exist. End of file here, when the parent closes
  // its end, also ends the serving loop.
  if (!ReadAll(fd, &count, sizeof count) || count == 0 || count > 64) {
    return false;
  }
  argv.assign(count, {});
  for (std::string& arg : argv) {
    std::size_t length = 0;
    if (!ReadAll(fd, &length, sizeof length) || length > 65536) return false;
    arg.resize(length);
    if (!ReadAll(fd, arg.data(), length)) return false;
  }
  return true;
}

// _exit leaves the forked copy of the parent's atexit handlers and stdio buffers unrun.
[[noreturn]] void ServeRequests(int requests, int answers) {
  std::vector<std::string> argv;
  while (ReadRequest(requests, argv)) {
    const ProcessRun run = RunProcess(argv);
    if (!WriteAll(answers, &run, sizeof run)) break;
  }
  _exit(0);
}

}  // namespace

// On any failure helper_ stays -1, and Run then answers with a run that is not ok.
ProcessLauncher::ProcessLauncher() {
  int requests[2];
  int answers[2];
  if (pipe(requests) != 0) return;
  if (pipe(answers) != 0) {
    close(requests[0]);
    close(requests[1]);
    return;
  }
  const pid_t pid = fork();
  // Each side closes the ends it does not use, so that closing to_helper_ gives the helper end of
  // file.
  if (pid == 0) {
    close(requests[1]);
    close(answers[0]);
    ServeRequests(requests[0], answers[1]);
  }
  close(requests[0]);
  close(answers[1]);
  if (pid < 0) {
    close(requests[1]);
    close(answers[0]);
    return;
  }
  helper_ = pid;
  to_helper_ = requests[1];
  from_helper_ = answers[0];
}

// Closing to_helper_ makes the helper's next read fail, so it exits and waitpid can reap it.
ProcessLauncher::~ProcessLauncher() {
  if (helper_ < 0) return;
  close(to_helper_);
  close(from_helper_);
  waitpid(helper_, nullptr, 0);
}

ProcessRun ProcessLauncher::Run(const std::vector<std::string>& argv) {
  ProcessRun run;
  if (helper_ < 0) return run;
  const std::size_t count = argv.size();
  bool sent = WriteAll(to_helper_, &count, sizeof count);
  for (const std::string& arg : argv) {
    const std::size_t length = arg.size();
    sent = sent && WriteAll(to_helper_, &length, sizeof length) &&
           WriteAll(to_helper_, arg.data(), length);
  }
  // Any broken exchange returns a fresh default run, never a partly read one.
  if (!sent || !ReadAll(from_helper_, &run, sizeof run)) return ProcessRun{};
  return run;
}

}  // namespace refloq::bench

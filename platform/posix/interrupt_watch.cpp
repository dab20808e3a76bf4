/*
 * Turns SIGINT, SIGTERM and SIGHUP into calls of a callback on a dedicated thread, through a pipe.
 * The signal handler only writes one request byte into the pipe, and the thread calls on_request
 * once for each byte it reads. Only one watcher at a time can hold the process-wide pipe slot. A
 * second watcher made while one lives installs no handlers and reports itself inactive. The
 * destructor restores the earlier handlers, clears the slot, sends a quit byte and joins the
 * thread before closing the pipe.
 */
#include "platform/interrupt_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <thread>

namespace refloq::platform {
namespace {

// The pipe's write end for the signal handler; -1 while no watcher lives.
std::atomic<int> g_signal_pipe{-1};

constexpr char kRequest = 'r';
constexpr char kQuit = 'q';

// Only an atomic load and write run here, so the handler stays usable from signal context. errno
// is restored so the interrupted code sees its own value.
extern "C" void OnSignal(int) {
  const int saved_errno = errno;
  const int fd = g_signal_pipe.load();
  if (fd >= 0) {
    const char byte = kRequest;
    [[maybe_unused]] const ssize_t written = write(fd, &byte, 1);
  }
  errno = saved_errno;
}

}  // namespace

struct InterruptWatch::State {
  std::function<void()> on_request;
  int pipe[2] = {-1, -1};
  struct sigaction old_int {};
  struct sigaction old_term {};
  struct sigaction old_hup {};
  std::thread thread;
  bool active = false;

  void Run() {
    for (;;) {
      char byte = 0;
      const ssize_t got = read(pipe[0], &byte, 1);
      if (got < 0 && errno == EINTR) continue;
      // Zero means the write end is gone, and any other read error also ends the thread.
      if (got <= 0 || byte == kQuit) return;
      on_request();
    }
  }
};

InterruptWatch::InterruptWatch(std::function<void()> on_request)
    : state_(std::make_unique<State>()) {
  state_->on_request = std::move(on_request);
  if (::pipe(state_->pipe) != 0) return;
  // A handler never blocks on a full pipe.
  fcntl(state_->pipe[1], F_SETFL, fcntl(state_->pipe[1], F_GETFL) | O_NONBLOCK);
  fcntl(state_->pipe[0], F_SETFD, FD_CLOEXEC);
  fcntl(state_->pipe[1], F_SETFD, FD_CLOEXEC);
  int expected = -1;
  // The slot is claimed only while it holds -1.
  if (!g_signal_pipe.compare_exchange_strong(expected, state_->pipe[1])) {
    return;  // another watcher lives
  }
  // The thread starts before the handlers, so no request byte waits unread. It keeps a raw
  // pointer, valid until the destructor joins it.
  state_->thread = std::thread([state = state_.get()] { state->Run(); });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, &state_->old_int);
  sigaction(SIGTERM, &action, &state_->old_term);
  // A session that drops (an SSH connection, a closed terminal window)
  // asks for the same stop as SIGTERM.
  sigaction(SIGHUP, &action, &state_->old_hup);
  state_->active = true;
}

InterruptWatch::~InterruptWatch() {
  if (state_->active) {
    sigaction(SIGINT, &state_->old_int, nullptr);
    sigaction(SIGTERM, &state_->old_term, nullptr);
    sigaction(SIGHUP, &state_->old_hup, nullptr);
    // The pipe keeps order, so request bytes written earlier are handled before the quit byte.
    g_signal_pipe.store(-1);
    const char byte = kQuit;
    while (write(state_->pipe[1], &byte, 1) < 0 && errno == EINTR) {
    }
    state_->thread.join();
  }
  for (int fd : state_->pipe) {
    if (fd >= 0) close(fd);
  }
}

bool InterruptWatch::active() const { return state_->active; }

}  // namespace refloq::platform

/*
 * Keeps each thread's innermost seams in one thread-local pointer; scopes save and restore it, and
 * CarryThreadSeams captures it for bodies run on other threads.
 */
#include "platform/thread_seams.h"

#include <utility>

namespace refloq::platform {
namespace {

thread_local const ThreadSeams* t_seams = nullptr;

}  // namespace

const ThreadSeams* CurrentThreadSeams() { return t_seams; }

ThreadSeamsScope::ThreadSeamsScope(const ThreadSeams* seams)
    : previous_(t_seams) {
  t_seams = seams;
}

ThreadSeamsScope::~ThreadSeamsScope() { t_seams = previous_; }

std::function<void()> CarryThreadSeams(std::function<void()> body) {
  const ThreadSeams* seams = t_seams;
  // Outside any scope there is nothing to carry, so the body comes back unwrapped.
  if (seams == nullptr) return body;
  return [seams, body = std::move(body)] {
    const ThreadSeamsScope scope(seams);
    body();
  };
}

}  // namespace refloq::platform

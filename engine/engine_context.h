#pragma once
// What an engine takes from the program around it.  A program builds one
// from its own services (its seams left unset: the process's); a test
// builds its own, so that two engines with their own USB driver, service
// layer, start-type memory, scanner port, step sink and thread launcher
// live in one process.
//
// Still process-wide, as the process has only one of each: the clock and
// its scale, the trace observer, the console, the transfer cap and the
// machine-wide lock folder.
#include <memory>

#include "platform/thread_seams.h"
#include "update/job_starter.h"
#include "update/step_sink.h"

namespace refloq::engine {

// Where the jobs' step lines go, with their job.
using update::StepSink;
// How an engine's workers start (null in the context: std::thread).
using update::ThreadLauncher;

struct EngineContext {
  // Where the jobs' step lines go besides, with their job; null: nowhere.
  std::shared_ptr<update::StepSink> steps;
  // How workers start; null: std::thread.
  update::ThreadLauncher* launcher = nullptr;
  // The USB driver, the service control layer, the still-image service's
  // start-type memory and the scanner's TCP port on the engine's own
  // threads and inside its calls; each unset one is the process's.  What
  // they point at outlives the engine.
  platform::ThreadSeams seams;
};

}  // namespace refloq::engine

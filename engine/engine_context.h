#pragma once
// What an engine takes from the program around it.  A program builds one
// from its own services; a test builds its own, so that two engines with
// their own contexts can live in one process.
//
// Still process-wide, behind their scoped overrides (platform/, link/):
// the still-image driver, the service control layer, the scanner's TCP
// port and the clock's scale.
#include <memory>

#include "update/job_starter.h"
#include "update/step_sink.h"

namespace refloq::engine {

// Where the jobs' step lines go, with their job.
using update::StepSink;

struct EngineContext {
  // Where the jobs' step lines go besides, with their job; null: nowhere.
  std::shared_ptr<update::StepSink> steps;
  // How workers start; null: std::thread.
  update::ThreadLauncher* launcher = nullptr;
};

}  // namespace refloq::engine

#pragma once
// The stop of a command that runs jobs (update, recover): the first
// Ctrl-C asks the engine to start no more jobs and to stop the running
// ones before their image; the command says so on standard error, naming
// each scanner whose image is already under way (its job goes on to its
// end).  Installed for as long as the object lives.
#include "cli/command.h"
#include "engine/engine.h"

namespace refloq::cli {

class JobStop {
 public:
  JobStop(Context& context, engine::Engine& engine);

 private:
  Interrupts::StopScope scope_;
};

}  // namespace refloq::cli

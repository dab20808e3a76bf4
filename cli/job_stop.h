#pragma once
// The stop of a command that runs jobs (update, recover): the first
// Ctrl-C asks the window to start no more jobs and to stop the running
// ones before their image; the command says so on standard error, naming
// each scanner whose image is already under way (its job goes on to its
// end).  Installed for as long as the object lives.
#include "app/window/main_window.h"
#include "cli/command.h"

namespace refloq::cli {

class JobStop {
 public:
  JobStop(Context& context, window::MainWindow& window);

 private:
  Interrupts::StopScope scope_;
};

}  // namespace refloq::cli

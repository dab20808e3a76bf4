#pragma once
// The engine of a command that runs jobs (update, recover): the step log
// of --trace opened and given to the jobs and to the printer, and the
// printer subscribed to the run's events.
#include <memory>
#include <string>

#include "cli/command.h"
#include "cli/run_printer.h"
#include "engine/engine.h"

namespace refloq::cli {

// Null, with the error reported, when the trace file cannot be written.
std::unique_ptr<engine::Engine> OpenCommandEngine(Context& context,
                                                  const std::string& trace_file,
                                                  RunPrinter& printer);

}  // namespace refloq::cli

/*
 * OpenCommandEngine builds a job-running engine: it opens the --trace step log, shares it between
 * the printer and the engine, and subscribes the printer to the engine's events. A trace file that
 * cannot be written stops before any engine exists.
 */
#include "cli/command_engine.h"

#include "cli/step_log_file.h"

namespace refloq::cli {

std::unique_ptr<engine::Engine> OpenCommandEngine(Context& context,
                                                  const std::string& trace_file,
                                                  RunPrinter& printer) {
  std::shared_ptr<StepLogFile> log;
  if (!StepLogFile::Open(context, trace_file, log)) return nullptr;
  printer.LogSteps(log.get());
  engine::EngineContext engine_context;
  engine_context.steps = std::move(log);  // alive as long as the engine
  auto engine = std::make_unique<engine::Engine>(std::move(engine_context));
  engine->Subscribe(printer);
  return engine;
}

}  // namespace refloq::cli

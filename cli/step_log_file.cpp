/*
 * Writes the trace file one whole line per step, under a mutex, flushing after each line.
 */
#include "cli/step_log_file.h"

#include <filesystem>

#include "cli/command.h"
#include "cli/report.h"
#include "cli/run_report.h"

namespace refloq::cli {

StepLogFile::StepLogFile(const std::string& path)
    : file_(std::filesystem::u8path(path), std::ios::binary | std::ios::trunc) {
  // A file that cannot be opened leaves ok_ false; Open checks it and reports the error.
  ok_ = static_cast<bool>(file_);
}

bool StepLogFile::Open(Context& context, const std::string& path,
                       std::shared_ptr<StepLogFile>& log) {
  // No path means no tracing, which counts as success, and log is not touched.
  if (path.empty()) return true;
  log = std::make_shared<StepLogFile>(path);
  if (!log->ok()) {
    log.reset();
    context.report.Error("trace",
                         "cannot write the trace file \"" + path + "\"");
    return false;
  }
  return true;
}

void StepLogFile::Step(const link::DeviceAddress& address, int row,
                       std::string_view line) {
  // The time is taken before the lock, so when threads contend, lines can land slightly out of
  // time order.
  const std::string time = UtcText(std::chrono::system_clock::now());
  std::lock_guard lock(mutex_);
  file_ << time << '\t' << address.text() << '\t' << row << '\t'
        << OneLine(line) << '\n'
        << std::flush;
}

}  // namespace refloq::cli

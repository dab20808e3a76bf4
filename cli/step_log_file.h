#pragma once
// --trace FILE: the jobs' step lines, and each text their rows show, one
// line each: "TIME<TAB>ADDRESS<TAB>ROW<TAB>LINE" in UTF-8, TIME in UTC;
// LINE is OneLine's (control bytes a scanner sent shown escaped).
// Each line is written whole and flushed, so that the log of a run that
// ended badly is complete up to its end.
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "engine/engine_context.h"

namespace refloq::cli {

struct Context;

class StepLogFile final : public engine::StepSink {
 public:
  // Opens (truncates) the file; see ok().
  explicit StepLogFile(const std::string& path);
  bool ok() const { return ok_; }

  void Step(const link::DeviceAddress& address, int row,
            std::string_view line) override;

  // --trace of update and recover: with `path` set, opens the log into
  // `log` (left null without a path).  False, with the error reported,
  // when the file cannot be written.
  static bool Open(Context& context, const std::string& path,
                   std::shared_ptr<StepLogFile>& log);

 private:
  std::mutex mutex_;
  std::ofstream file_;
  bool ok_ = false;
};

}  // namespace refloq::cli

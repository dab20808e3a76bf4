#pragma once
// --trace FILE: the jobs' step lines, and each text their rows show, one
// line each: "TIME<TAB>ADDRESS<TAB>ROW<TAB>LINE" in UTF-8, TIME in UTC;
// LINE is OneLine's (control bytes a scanner sent shown escaped).
// Each line is written whole and flushed, so that the log of a run that
// ended badly is complete up to its end.
#include <fstream>
#include <mutex>
#include <string>

#include "app/window/window_services.h"
#include "update/step_sink.h"

namespace refloq::cli {

struct Context;
class WindowView;

class StepLogFile final : public update::StepSink {
 public:
  // Opens (truncates) the file; see ok().
  explicit StepLogFile(const std::string& path);
  bool ok() const { return ok_; }

  void Step(const link::DeviceAddress& address, int row,
            std::string_view line) override;

  // --trace of update and recover: with `path` set, opens the log and
  // gives it to the window's jobs and to the view.  False, with the error
  // reported, when the file cannot be written.
  static bool Attach(Context& context, const std::string& path,
                     window::WindowServices& services, WindowView& view);

 private:
  std::mutex mutex_;
  std::ofstream file_;
  bool ok_ = false;
};

}  // namespace refloq::cli

/*
 * Installs a stop for as long as the object lives; it asks the engine to stop and reports this on
 * standard error and, in JSON mode, as one event.
 */
#include "cli/job_stop.h"

namespace refloq::cli {

JobStop::JobStop(Context& context, engine::Engine& engine)
    : scope_(context.interrupts, [&context, &engine] {
        std::vector<std::string> running;
        for (const link::DeviceAddress& address : engine.RequestStop()) {
          running.push_back(address.Text());
        }
        context.report.Notice(
            "stopping: no more jobs start, and running jobs stop before "
            "their image (interrupt again to end at once)");
        for (const std::string& address : running) {
          context.report.Notice(address +
                                ": the image is on its way; this job runs "
                                "to its end");
        }
        context.report.Event({{"stopping", true}, {"running_to_end", running}});
      }) {}

}  // namespace refloq::cli

#pragma once
// Where the jobs' step lines (the "==>" trace vocabulary) go for
// diagnosis, with the job they belong to: one sink injected through the
// jobs' environment (UpdateEnvironment::steps), never a path and a switch
// on every call.  Called from every worker thread, possibly at once.
#include <string_view>

#include "link/device_address.h"

namespace refloq::update {

class StepSink {
 public:
  virtual ~StepSink() = default;
  // address: the job's scanner; row: its row (slot).
  virtual void Step(const link::DeviceAddress& address, int row,
                    std::string_view line) = 0;
};

}  // namespace refloq::update

#pragma once
// The step trace: lines beginning with "==>" that the link and the
// workflows write.  With a non-zero switch a line is appended to the file at
// `path` as UTF-16LE with CR LF; every caller in the program passes 0.  A
// process-wide observer (tests, the benches) sees every line whatever the
// switch.
#include <functional>
#include <string_view>

#include "platform/scoped_override.h"

namespace refloq::link {

void AppendTraceLine(std::string_view line, std::string_view path,
                     int trace_switch);

// The observer may be called from several threads at once.
using TraceObserver = std::function<void(std::string_view line)>;

namespace internal {
TraceObserver ExchangeTraceObserver(TraceObserver observer);
}  // namespace internal

// Installs an observer for its own life and restores the observer before
// it when it ends (platform::ScopedOverride).
using ScopedTraceObserver =
    platform::ScopedOverride<TraceObserver, &internal::ExchangeTraceObserver>;

}  // namespace refloq::link

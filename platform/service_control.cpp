/*
 * Picks the service layer a caller uses: the one ThreadSeam returns when not null, then a
 * process-wide layer installed through the exchange, else the target's system layer.
 */
#include "platform/service_control.h"

#include <atomic>

#include "platform/thread_seams.h"

namespace refloq::platform {
namespace {

std::atomic<ServiceControl*> g_layer{nullptr};

}  // namespace

ServiceControl& CurrentServiceControl() {
  if (ServiceControl* own = ThreadSeam(&ThreadSeams::service_control)) {
    return *own;
  }
  ServiceControl* layer = g_layer.load(std::memory_order_acquire);
  return layer != nullptr ? *layer : SystemServiceControl();
}

ServiceControl* internal::ExchangeServiceControl(ServiceControl* layer) {
  return g_layer.exchange(layer, std::memory_order_acq_rel);
}

}  // namespace refloq::platform

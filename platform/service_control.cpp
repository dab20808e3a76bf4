#include "platform/service_control.h"

#include <atomic>

#include "platform/thread_seams.h"

namespace refloq::platform {
namespace {

std::atomic<ServiceControl*> g_layer{nullptr};

}  // namespace

ServiceControl& CurrentServiceControl() {
  if (const ThreadSeams* seams = CurrentThreadSeams();
      seams != nullptr && seams->service_control != nullptr) {
    return *seams->service_control;
  }
  ServiceControl* layer = g_layer.load(std::memory_order_acquire);
  return layer != nullptr ? *layer : SystemServiceControl();
}

ServiceControl* internal::ExchangeServiceControl(ServiceControl* layer) {
  return g_layer.exchange(layer, std::memory_order_acq_rel);
}

}  // namespace refloq::platform

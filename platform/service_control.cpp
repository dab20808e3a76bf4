#include "platform/service_control.h"

#include <atomic>

namespace refloq::platform {
namespace {

std::atomic<ServiceControl*> g_layer{nullptr};

}  // namespace

ServiceControl& CurrentServiceControl() {
  ServiceControl* layer = g_layer.load(std::memory_order_acquire);
  return layer != nullptr ? *layer : SystemServiceControl();
}

ServiceControl* internal::ExchangeServiceControl(ServiceControl* layer) {
  return g_layer.exchange(layer, std::memory_order_acq_rel);
}

}  // namespace refloq::platform

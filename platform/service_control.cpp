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

ScopedServiceControl::ScopedServiceControl(ServiceControl& layer)
    : previous_(g_layer.exchange(&layer, std::memory_order_acq_rel)) {}

ScopedServiceControl::~ScopedServiceControl() {
  g_layer.store(previous_, std::memory_order_release);
}

}  // namespace refloq::platform

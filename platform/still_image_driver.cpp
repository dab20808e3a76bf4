/*
 * Holds the process-wide still-image driver override and the scanner's USB identity.
 * CurrentStillImageDriver prefers the thread seam, then the driver installed through the exchange,
 * then the target's default.
 */
#include "platform/still_image_driver.h"

#include <atomic>

#include "platform/still_image_default.h"
#include "platform/thread_seams.h"

namespace refloq::platform {
namespace {

std::atomic<StillImageDriver*> g_driver{nullptr};
// Vendor id in the high half, product id in the low half.
std::atomic<std::uint32_t> g_identity{std::uint32_t{kDefaultScannerUsbVendorId}
                                          << 16 |
                                      kDefaultScannerUsbProductId};

}  // namespace

StillImageDriver& CurrentStillImageDriver() {
  if (StillImageDriver* own = ThreadSeam(&ThreadSeams::still_image_driver)) {
    return *own;
  }
  StillImageDriver* driver = g_driver.load(std::memory_order_acquire);
  return driver ? *driver : internal::DefaultStillImageDriver();
}

StillImageDriver* internal::ExchangeStillImageDriver(StillImageDriver* driver) {
  return g_driver.exchange(driver, std::memory_order_acq_rel);
}

// With the defaults, the packed 0x2F4E8800 splits into vendor 0x2F4E and product 0x8800.
UsbIdentity ScannerUsbIdentity() {
  const std::uint32_t packed = g_identity.load(std::memory_order_relaxed);
  return {static_cast<std::uint16_t>(packed >> 16),
          static_cast<std::uint16_t>(packed & 0xFFFF)};
}

void SetScannerUsbIdentity(UsbIdentity identity) {
  // Both ids go in one atomic store, so a reader never pairs one call's vendor with another call's
  // product.
  g_identity.store(
      std::uint32_t{identity.vendor_id} << 16 | identity.product_id,
      std::memory_order_relaxed);
}

}  // namespace refloq::platform

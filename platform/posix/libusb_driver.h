#pragma once
// The still-image device on Linux through libusb-1.0.  Index n is the n-th
// scanner (by the vendor and product id of ScannerUsbIdentity) in a stable
// order: bus number, then the port path from the root hub, then the device
// address.  Opening a scanner claims the first interface that has a bulk
// IN and a bulk OUT endpoint, detaching a kernel driver bound to it; closing
// releases the interface and attaches that driver again.
//
// Thread and lifetime contract: Open and OpenOrExplain may be called from
// any thread; the libusb context is made at the first open and ends with
// the driver, which must outlive every device it opened.  A device is used
// by one thread at a time.
#include <memory>
#include <mutex>

#include "platform/still_image_driver.h"

struct libusb_context;

namespace refloq::platform {

class LibusbDriver final : public StillImageDriver {
 public:
  LibusbDriver() = default;
  ~LibusbDriver() override;
  LibusbDriver(const LibusbDriver&) = delete;
  LibusbDriver& operator=(const LibusbDriver&) = delete;

  std::unique_ptr<StillImageDevice> Open(int index) override;
  std::unique_ptr<StillImageDevice> OpenOrExplain(
      int index, UsbOpenFailure& failure) override;

 private:
  // The context, made on first use; null when libusb cannot start.
  libusb_context* Context();

  std::mutex mutex_;
  libusb_context* context_ = nullptr;
  bool started_ = false;
};

}  // namespace refloq::platform

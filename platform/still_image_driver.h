#pragma once
// The USB still-image device as the device link sees it: open a device by
// index, read its descriptor, move bytes with the completion rules of an
// overlapped write or read, and send a vendor control request.
//
// Implementations: win32/ (the usbscan driver), posix/ (libusb), and the
// in-process devices of the tests and the simulator.  The process uses one
// driver at a time: the target's own unless a ScopedStillImageDriver
// replaces it.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/scoped_override.h"

namespace refloq::platform {

struct DeviceDescriptor {
  std::uint16_t usVendorId = 0;
  std::uint16_t usProductId = 0;
  std::uint16_t usBcdDevice = 0;
  std::uint16_t usLanguageId = 0;
};

// How an overlapped write ended, step by step as the link checks it.
enum class UsbWriteStatus {
  kDone,               // completed; `count` holds the bytes written
  kEventFailed,        // the completion event could not be created
  kRefused,            // WriteFile refused
  kTimedOut,           // completion not signalled within the wait
  kResultUnavailable,  // GetOverlappedResult failed
  kDeviceGone          // the device was unplugged (libusb)
};

struct UsbWriteResult {
  UsbWriteStatus status = UsbWriteStatus::kRefused;
  std::uint32_t count = 0;
};

struct UsbReadResult {
  bool ok = false;  // false: ReadFile refused
  std::uint32_t count = 0;
  bool gone = false;  // refused because the device was unplugged (libusb)
};

// One vendor control request on the control pipe (device to host).
struct VendorRequest {
  std::uint8_t bmRequestType = 0xC0;
  std::uint8_t bRequest = 0;
  std::uint16_t wValue = 0;
  std::uint16_t wIndex = 0;
};

// One opened still-image device.  Used by one thread at a time.
class StillImageDevice {
 public:
  virtual ~StillImageDevice() = default;
  // IOCTL_GET_DEVICE_DESCRIPTOR; false when the driver refuses it.
  [[nodiscard]] virtual bool ReadDescriptor(DeviceDescriptor& out) = 0;
  // WriteFile with an event; waits at most wait_ms (scaled) for completion.
  virtual UsbWriteResult Write(const std::uint8_t* data, std::uint32_t length,
                               std::uint32_t wait_ms) = 0;
  // ReadFile of up to `length` bytes; a zero count is an empty read.
  virtual UsbReadResult Read(std::uint8_t* buffer, std::uint32_t length) = 0;
  // IOCTL_SEND_USB_REQUEST with an IN data stage of `length` bytes into
  // `data`; false when the driver refuses the call.
  [[nodiscard]] virtual bool SendVendorRequest(const VendorRequest& request,
                                               std::uint8_t* data,
                                               std::uint32_t length) = 0;
};

// Why a driver gave no device for an index.
enum class UsbOpenError {
  kNoDevice,      // nothing at that index
  kNoPermission,  // the device node may not be opened by this user
  kBusy,          // another program holds the device's interface
  kGone,          // the device went away while it was being opened
  kUnusable       // no bulk endpoint pair, or another refusal
};

struct UsbOpenFailure {
  UsbOpenError error = UsbOpenError::kNoDevice;
  std::string node;  // the device node concerned, when there is one
};

class StillImageDriver {
 public:
  virtual ~StillImageDriver() = default;
  // Opens the device at `index`: "\\.\usbscan<index>" on Windows, the
  // index-th scanner (by vendor and product id) with libusb.  Null when no
  // device has that index.  Thread-safe.
  virtual std::unique_ptr<StillImageDevice> Open(int index) = 0;
  // The same, and on failure why, for drivers that can tell a device that
  // refused from one that is absent.  The default tells none.
  virtual std::unique_ptr<StillImageDevice> OpenOrExplain(
      int index, UsbOpenFailure& failure) {
    failure = {};
    return Open(index);
  }
};

// The scanner's USB vendor and product id: the defaults below unless the
// program's settings chose others.  Drivers that enumerate the bus (libusb)
// pick scanners by them; the link checks every descriptor against them.
// Thread-safe.
inline constexpr std::uint16_t kDefaultScannerUsbVendorId = 0x2F4E;
inline constexpr std::uint16_t kDefaultScannerUsbProductId = 0x8800;
struct UsbIdentity {
  std::uint16_t vendor_id = kDefaultScannerUsbVendorId;
  std::uint16_t product_id = kDefaultScannerUsbProductId;
};
UsbIdentity ScannerUsbIdentity();
void SetScannerUsbIdentity(UsbIdentity identity);

// The driver in effect for this process (never null).
StillImageDriver& CurrentStillImageDriver();

namespace internal {
StillImageDriver* ExchangeStillImageDriver(StillImageDriver* driver);
}  // namespace internal

// Replaces the process's driver (tests, the simulator) for its own life and
// restores the one before it when it ends (ScopedOverride).  The driver
// must outlive it.
class ScopedStillImageDriver
    : public ScopedOverride<StillImageDriver*,
                            &internal::ExchangeStillImageDriver> {
 public:
  explicit ScopedStillImageDriver(StillImageDriver& driver)
      : ScopedOverride(&driver) {}
};

}  // namespace refloq::platform

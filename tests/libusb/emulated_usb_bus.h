#pragma once
// Emulated USB scanners for the libusb driver's tests.  umockdev presents
// each scanner to libusb as the kernel would: a sysfs entry with its
// descriptors and a device node whose usbfs requests (URBs submitted and
// reaped, interface claims, kernel driver detach and attach) are answered
// here.  The transfers are carried to a device of the in-process
// simulator: every opening of the node opens `device_side.Open(index)`,
// the bulk OUT data goes to its Write, bulk IN transfers come from its Read,
// vendor control transfers go to SendVendorRequest.
//
// The program must run with umockdev's preload library (ctest does that).
// One bus per process at a time.  Thread contract: the requests are
// answered on umockdev's own thread; the test's calls are thread-safe.
// Lifetime: the bus outlives every libusb context that saw its devices,
// and the device side outlives the bus.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/still_image_driver.h"

namespace refloq::libusb_testing {

struct EmulatedScannerSetup {
  int bus = 1;
  int port = 1;     // port of the root hub the scanner is plugged into
  int address = 2;  // device number on the bus
  std::uint16_t vendor_id = platform::kDefaultScannerUsbVendorId;
  std::uint16_t product_id = platform::kDefaultScannerUsbProductId;
  // A kernel driver is bound to the scanner's interface until a program
  // claims it.
  bool kernel_driver = true;
};

class EmulatedScanner;

class EmulatedUsbBus {
 public:
  EmulatedUsbBus();
  ~EmulatedUsbBus();
  EmulatedUsbBus(const EmulatedUsbBus&) = delete;
  EmulatedUsbBus& operator=(const EmulatedUsbBus&) = delete;

  // Plugs in a scanner answered by `device_side` at `index`.
  EmulatedScanner& Add(const EmulatedScannerSetup& setup,
                       platform::StillImageDriver& device_side, int index);

  // True when the process runs with umockdev's preload library.
  static bool Preloaded();

 private:
  struct Testbed;
  std::unique_ptr<Testbed> testbed_;
  std::vector<std::unique_ptr<EmulatedScanner>> scanners_;
};

class EmulatedScanner {
 public:
  struct Handler;
  EmulatedScanner(const EmulatedScannerSetup& setup,
                  platform::StillImageDriver& device_side, int index,
                  std::string node_in_testbed);
  ~EmulatedScanner();
  EmulatedScanner(const EmulatedScanner&) = delete;
  EmulatedScanner& operator=(const EmulatedScanner&) = delete;

  // "/dev/bus/usb/BBB/DDD".
  const std::string& node() const { return node_; }
  // Every request from now on fails as on an unplugged device.
  void Unplug();
  // Unplugs the scanner in the middle of the bulk OUT transfer that brings
  // its total of OUT bytes, counted from now, past `bytes`.
  void UnplugAfterOutBytes(std::uint64_t bytes);
  // Takes every permission on the node away.
  void DenyAccess();
  bool KernelDriverBound() const;
  // Openings of the node so far, and interface claims.
  int Openings() const;
  int Claims() const;

  Handler& handler() { return *handler_; }

 private:
  std::string node_;
  std::string node_in_testbed_;
  std::unique_ptr<Handler> handler_;
};

// Takes the calling thread's power to override file permissions away for
// its lifetime, so that a root test meets a node's permissions as a user
// does.
class ScopedFilePermissionsApply {
 public:
  ScopedFilePermissionsApply();
  ~ScopedFilePermissionsApply();
  ScopedFilePermissionsApply(const ScopedFilePermissionsApply&) = delete;
  ScopedFilePermissionsApply& operator=(const ScopedFilePermissionsApply&) =
      delete;

 private:
  std::uint32_t saved_effective_[2] = {};
  bool changed_ = false;
};

}  // namespace refloq::libusb_testing

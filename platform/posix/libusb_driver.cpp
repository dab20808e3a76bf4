#include "platform/posix/libusb_driver.h"

#include <libusb.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/clock.h"

namespace refloq::platform {
namespace {

// A write is sent in pieces of this size, each of which must be taken
// within the write's wait: a scanner that stops reading fails the write
// after one wait, whatever its length, while a long image still goes
// through.  A multiple of every bulk packet size, so the pieces put the
// same packets on the bus as one transfer would.
constexpr std::uint32_t kWritePieceBytes = 1024 * 1024;
// How long one read waits for the scanner before it counts as an empty
// read (the link paces and bounds its own retries).
constexpr std::uint32_t kReadWaitMs = 1000;
// How long a vendor control request may take.
constexpr std::uint32_t kControlWaitMs = 5000;

// libusb takes 0 as "no time limit": keep every wait at least 1 ms.
unsigned WaitOf(std::uint32_t scaled_ms) {
  return std::max<std::uint32_t>(1, Clock::ToRealMs(scaled_ms));
}

struct Endpoints {
  int interface_number = -1;
  unsigned char in = 0;
  unsigned char out = 0;
};

// The first interface (alternate setting 0) with a bulk IN and a bulk OUT
// endpoint.
Endpoints FindBulkEndpoints(const libusb_config_descriptor& config) {
  for (int i = 0; i < config.bNumInterfaces; ++i) {
    const libusb_interface& interface = config.interface[i];
    if (interface.num_altsetting < 1) continue;
    const libusb_interface_descriptor& setting = interface.altsetting[0];
    Endpoints found;
    for (int e = 0; e < setting.bNumEndpoints; ++e) {
      const libusb_endpoint_descriptor& endpoint = setting.endpoint[e];
      if ((endpoint.bmAttributes & LIBUSB_TRANSFER_TYPE_MASK) !=
          LIBUSB_TRANSFER_TYPE_BULK) {
        continue;
      }
      const bool in = (endpoint.bEndpointAddress & LIBUSB_ENDPOINT_IN) != 0;
      unsigned char& slot = in ? found.in : found.out;
      if (slot == 0) slot = endpoint.bEndpointAddress;
    }
    if (found.in != 0 && found.out != 0) {
      found.interface_number = setting.bInterfaceNumber;
      return found;
    }
  }
  return {};
}

Endpoints EndpointsOf(libusb_device* device) {
  libusb_config_descriptor* config = nullptr;
  if (libusb_get_active_config_descriptor(device, &config) != 0 &&
      libusb_get_config_descriptor(device, 0, &config) != 0) {
    return {};
  }
  const Endpoints endpoints = FindBulkEndpoints(*config);
  libusb_free_config_descriptor(config);
  return endpoints;
}

std::string NodeOf(libusb_device* device) {
  char node[32];
  std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u",
                unsigned{libusb_get_bus_number(device)},
                unsigned{libusb_get_device_address(device)});
  return node;
}

UsbOpenError OpenErrorOf(int code) {
  switch (code) {
    case LIBUSB_ERROR_ACCESS:
      return UsbOpenError::kNoPermission;
    case LIBUSB_ERROR_BUSY:
      return UsbOpenError::kBusy;
    case LIBUSB_ERROR_NO_DEVICE:
      return UsbOpenError::kGone;
    default:
      return UsbOpenError::kUnusable;
  }
}

// Where a device sits, for the stable order of the scanners.
struct Placement {
  std::uint8_t bus = 0;
  std::vector<std::uint8_t> ports;
  std::uint8_t address = 0;
  libusb_device* device = nullptr;

  bool operator<(const Placement& other) const {
    if (bus != other.bus) return bus < other.bus;
    if (ports != other.ports) return ports < other.ports;
    return address < other.address;
  }
};

// The scanners on the bus, in order.  The list keeps them referenced.
std::vector<Placement> ScannersOf(libusb_device* const* list,
                                  UsbIdentity identity) {
  std::vector<Placement> scanners;
  for (libusb_device* const* entry = list; *entry; ++entry) {
    libusb_device_descriptor descriptor{};
    if (libusb_get_device_descriptor(*entry, &descriptor) != 0) continue;
    if (descriptor.idVendor != identity.vendor_id ||
        descriptor.idProduct != identity.product_id) {
      continue;
    }
    Placement placement;
    placement.bus = libusb_get_bus_number(*entry);
    std::uint8_t ports[8];
    const int depth = libusb_get_port_numbers(*entry, ports, sizeof ports);
    if (depth > 0) placement.ports.assign(ports, ports + depth);
    placement.address = libusb_get_device_address(*entry);
    placement.device = *entry;
    scanners.push_back(std::move(placement));
  }
  std::sort(scanners.begin(), scanners.end());
  return scanners;
}

class LibusbDevice final : public StillImageDevice {
 public:
  LibusbDevice(libusb_device_handle* handle, Endpoints endpoints,
               const libusb_device_descriptor& descriptor)
      : handle_(handle), endpoints_(endpoints), descriptor_(descriptor) {}
  ~LibusbDevice() override {
    // With automatic detach on, the release attaches the kernel driver
    // again.
    libusb_release_interface(handle_, endpoints_.interface_number);
    libusb_close(handle_);
  }
  LibusbDevice(const LibusbDevice&) = delete;
  LibusbDevice& operator=(const LibusbDevice&) = delete;

  bool ReadDescriptor(DeviceDescriptor& out) override {
    out.usVendorId = descriptor_.idVendor;
    out.usProductId = descriptor_.idProduct;
    out.usBcdDevice = descriptor_.bcdDevice;
    out.usLanguageId = 0;
    return true;
  }

  UsbWriteResult Write(const std::uint8_t* data, std::uint32_t length,
                       std::uint32_t wait_ms) override {
    UsbWriteResult result;
    std::uint32_t written = 0;
    do {
      const std::uint32_t piece = std::min(length - written, kWritePieceBytes);
      int moved = 0;
      // libusb does not write through the buffer of an OUT transfer.
      const int code = libusb_bulk_transfer(
          handle_, endpoints_.out, const_cast<std::uint8_t*>(data + written),
          static_cast<int>(piece), &moved, WaitOf(wait_ms));
      written += static_cast<std::uint32_t>(moved);
      result.count = written;
      if (code == LIBUSB_ERROR_TIMEOUT) {
        result.status = UsbWriteStatus::kTimedOut;
        return result;
      }
      if (code == LIBUSB_ERROR_NO_DEVICE) {
        result.status = UsbWriteStatus::kDeviceGone;
        return result;
      }
      if (code != 0) {
        result.status = UsbWriteStatus::kRefused;
        return result;
      }
      // A device that takes less than a piece has finished the transfer;
      // the link sees the short count.
      if (static_cast<std::uint32_t>(moved) < piece) break;
    } while (written < length);
    result.status = UsbWriteStatus::kDone;
    return result;
  }

  UsbReadResult Read(std::uint8_t* buffer, std::uint32_t length) override {
    UsbReadResult result;
    int moved = 0;
    const int code = libusb_bulk_transfer(handle_, endpoints_.in, buffer,
                                          static_cast<int>(length), &moved,
                                          WaitOf(kReadWaitMs));
    if (code == 0 || code == LIBUSB_ERROR_TIMEOUT) {
      // A read that timed out brings what came before it, often nothing.
      result.ok = true;
      result.count = static_cast<std::uint32_t>(moved);
      return result;
    }
    result.gone = code == LIBUSB_ERROR_NO_DEVICE;
    return result;
  }

  bool SendVendorRequest(const VendorRequest& request, std::uint8_t* data,
                         std::uint32_t length) override {
    const int code = libusb_control_transfer(
        handle_, request.bmRequestType, request.bRequest, request.wValue,
        request.wIndex, data, static_cast<std::uint16_t>(length),
        WaitOf(kControlWaitMs));
    return code >= 0;
  }

 private:
  libusb_device_handle* handle_;
  Endpoints endpoints_;
  libusb_device_descriptor descriptor_;
};

// Opens and claims one scanner; null with the reason on failure.
std::unique_ptr<StillImageDevice> OpenScanner(libusb_device* device,
                                              UsbOpenFailure& failure) {
  failure.node = NodeOf(device);
  libusb_device_descriptor descriptor{};
  libusb_get_device_descriptor(device, &descriptor);
  const Endpoints endpoints = EndpointsOf(device);
  if (endpoints.interface_number < 0) {
    failure.error = UsbOpenError::kUnusable;
    return nullptr;
  }
  libusb_device_handle* handle = nullptr;
  int code = libusb_open(device, &handle);
  if (code != 0) {
    failure.error = OpenErrorOf(code);
    return nullptr;
  }
  // Not every platform can detach kernel drivers; where it cannot, the
  // claim below tells whether the interface is free.
  libusb_set_auto_detach_kernel_driver(handle, 1);
  code = libusb_claim_interface(handle, endpoints.interface_number);
  if (code != 0) {
    libusb_close(handle);
    failure.error = OpenErrorOf(code);
    return nullptr;
  }
  return std::make_unique<LibusbDevice>(handle, endpoints, descriptor);
}

}  // namespace

LibusbDriver::~LibusbDriver() {
  if (context_) libusb_exit(context_);
}

libusb_context* LibusbDriver::Context() {
  std::lock_guard lock(mutex_);
  if (!started_) {
    started_ = true;
    if (libusb_init(&context_) != 0) context_ = nullptr;
  }
  return context_;
}

std::unique_ptr<StillImageDevice> LibusbDriver::Open(int index) {
  UsbOpenFailure failure;
  return OpenOrExplain(index, failure);
}

std::unique_ptr<StillImageDevice> LibusbDriver::OpenOrExplain(
    int index, UsbOpenFailure& failure) {
  failure = {};
  libusb_context* context = Context();
  if (!context || index < 0) return nullptr;
  libusb_device** list = nullptr;
  if (libusb_get_device_list(context, &list) < 0) return nullptr;
  std::unique_ptr<StillImageDevice> opened;
  const std::vector<Placement> scanners =
      ScannersOf(list, ScannerUsbIdentity());
  if (static_cast<std::size_t>(index) < scanners.size()) {
    opened =
        OpenScanner(scanners[static_cast<std::size_t>(index)].device, failure);
  }
  libusb_free_device_list(list, 1);
  return opened;
}

}  // namespace refloq::platform

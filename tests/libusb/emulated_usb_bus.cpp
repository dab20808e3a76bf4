/*
 * Builds a umockdev testbed in which each emulated scanner is a sysfs record, carrying its
 * descriptors, plus an ioctl handler attached to its /dev/bus/usb node. A Handler answers the
 * usbfs requests of every client that opens the node on umockdev's thread, under g_state_mutex. It
 * carries transfers to the simulator device it opened for that client and keeps each client's URBs
 * in queues: waiting IN, stalled OUT and reapable, which the client drains by reaping. The bus
 * detaches every handler before freeing the testbed. ScopedFilePermissionsApply drops the
 * capabilities that let a root process ignore file modes.
 */
#include "tests/libusb/emulated_usb_bus.h"

#include <linux/capability.h>
#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <umockdev.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace refloq::libusb_testing {
namespace {

// The name the emulated kernel driver goes by, and the one usbfs reports
// while a program holds the interface.
constexpr char kKernelDriverName[] = "refloq-emulated";
// Reported by USBDEVFS_GETDRIVER while a client holds the claim, ahead of any kernel driver.
constexpr char kUsbfsDriverName[] = "usbfs";
constexpr int kInterfaceNumber = 0;
// Bit 7 set marks an IN endpoint; Submit routes bulk URBs by testing that bit.
constexpr unsigned char kBulkIn = 0x81;
constexpr unsigned char kBulkOut = 0x02;
// A bulk OUT the device does not take within this wait stays stalled until it is discarded or the
// scanner is unplugged.
constexpr std::uint32_t kDeviceWriteWaitMs = 1000;

// Guards every scanner's state.  Of static storage, so that no thread
// touches it before another has made it: umockdev's thread receives the
// scanners through GLib's own primitives, which ThreadSanitizer cannot see,
// and takes this lock before it reads anything of theirs.
std::mutex g_state_mutex;

// Device descriptor, then the configuration: one vendor-specific interface
// with a bulk IN and a bulk OUT endpoint of 512 bytes.
std::vector<std::uint8_t> DescriptorsOf(const EmulatedScannerSetup& setup) {
  // The two lambdas split a 16-bit id into the descriptor's little-endian byte order: 0x1234 gives
  // 0x34, then 0x12.
  const auto lo = [](std::uint16_t v) {
    return static_cast<std::uint8_t>(v & 0xFF);
  };
  const auto hi = [](std::uint16_t v) {
    return static_cast<std::uint8_t>(v >> 8);
  };
  // The total length 32 is 9 (configuration) + 9 (interface) + 7 + 7 (endpoints), and 0x00, 0x02
  // is 512 in little-endian.
  return {// device: USB 2.0, max packet 64, ids, bcdDevice 1.00, 1 config
          18, 1, 0x00, 0x02, 0, 0, 0, 64, lo(setup.vendor_id),
          hi(setup.vendor_id), lo(setup.product_id), hi(setup.product_id), 0x00,
          0x01, 0, 0, 0, 1,
          // configuration 1, total length 32, one interface, self powered
          9, 2, 32, 0, 1, 1, 0, 0xC0, 0,
          // interface 0, two endpoints, vendor specific
          9, 4, kInterfaceNumber, 0, 2, 0xFF, 0, 0, 0,
          // endpoints
          7, 5, kBulkIn, 2, 0x00, 0x02, 0, 7, 5, kBulkOut, 2, 0x00, 0x02, 0};
}

// Two uppercase digits per byte, no separator: {18, 1} gives "1201".
std::string Hex(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char pair[3];
  for (const std::uint8_t byte : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", byte);
    text += pair;
  }
  return text;
}

// Formats at most two ints into 64 bytes; with a one-conversion format the default `b` is passed
// but unused.
std::string Printed(const char* format, int a, int b = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

// One scanner as umockdev's text description of a device.
std::string SysfsRecordOf(const EmulatedScannerSetup& setup) {
  // Three-digit zero-padded numbers, as the node name needs: bus 1 gives "001".
  const std::string bus3 = Printed("%03d", setup.bus);
  const std::string address3 = Printed("%03d", setup.address);
  std::string record;
  // The sysfs path ends in bus-port, e.g. bus 1, port 2 gives ".../usb1/1-2".
  record += "P: /devices/pci0000:00/0000:00:14.0/usb" +
            std::to_string(setup.bus) + "/" +
            Printed("%d-%d", setup.bus, setup.port) + "\n";
  record += "N: bus/usb/" + bus3 + "/" + address3 + "\n";
  record += "E: SUBSYSTEM=usb\nE: DEVTYPE=usb_device\n";
  record += "E: DEVNAME=/dev/bus/usb/" + bus3 + "/" + address3 + "\n";
  record += "E: BUSNUM=" + bus3 + "\nE: DEVNUM=" + address3 + "\n";
  // The doubled backslash writes an escaped newline into the attribute's value, as a sysfs file
  // ends with one; the real newline ends the record line.
  record += "A: busnum=" + std::to_string(setup.bus) + "\\n\n";
  record += "A: devnum=" + std::to_string(setup.address) + "\\n\n";
  record += "A: speed=480\\n\nA: bConfigurationValue=1\\n\n";
  record += "A: idVendor=" + Printed("%04x", setup.vendor_id) + "\\n\n";
  record += "A: idProduct=" + Printed("%04x", setup.product_id) + "\\n\n";
  // The minor number is (bus - 1) * 128 + address - 1: bus 1, address 2 gives 1; bus 2, address 3
  // gives 130.
  record += "A: dev=189:" +
            std::to_string((setup.bus - 1) * 128 + setup.address - 1) + "\\n\n";
  // The empty line after the descriptors ends this device's record.
  record += "H: descriptors=" + Hex(DescriptorsOf(setup)) + "\n\n";
  return record;
}

// Reinterprets the resolved memory of an ioctl argument as T; the caller must have resolved at
// least sizeof(T) bytes.
template <typename T>
T* View(UMockdevIoctlData* data) {
  return reinterpret_cast<T*>(data->data);
}

// The memory of the client's ioctl argument, `size` bytes at the address
// the argument holds.
UMockdevIoctlData* Resolve(UMockdevIoctlData* data, std::size_t size) {
  // Follows the pointer stored at offset 0 of the argument and maps `size` bytes of the client's
  // memory; a null result is turned into EFAULT by every caller.
  return umockdev_ioctl_data_resolve(data, 0, size, nullptr);
}

}  // namespace

// --- the device side of usbfs ---------------------------------------------

struct EmulatedScanner::Handler {
  // State per opening of the node; each URB in its queues holds a reference taken in Submit, given
  // back by Reap or Drop.
  struct Client {
    std::unique_ptr<platform::StillImageDevice> device;
    std::deque<UMockdevIoctlData*> waiting_in;  // bulk IN with nothing yet
    // Bulk OUT the device did not take: it completes only when the client
    // gives up on it.
    std::deque<UMockdevIoctlData*> stalled_out;
    // Completed URBs in completion order, handed back one per reap request.
    std::deque<UMockdevIoctlData*> reapable;
  };

  // The signals carry `this`, so the Handler must outlive `base`; the destructor releases `base`
  // last.
  Handler(const EmulatedScannerSetup& setup_in,
          platform::StillImageDriver& side, int side_index)
      : setup(setup_in),
        device_side(side),
        index(side_index),
        driver_bound(setup_in.kernel_driver),
        base(umockdev_ioctl_base_new()) {
    g_signal_connect(base, "handle-ioctl",
                     reinterpret_cast<GCallback>(&Handler::OnIoctl), this);
    g_signal_connect(base, "client-connected",
                     reinterpret_cast<GCallback>(&Handler::OnConnected), this);
    g_signal_connect(base, "client-vanished",
                     reinterpret_cast<GCallback>(&Handler::OnVanished), this);
    // Published to umockdev's thread through the lock it takes first.
    const std::lock_guard publish(g_state_mutex);
  }
  // Queued URBs are released under the lock before the ioctl base itself goes.
  ~Handler() {
    {
      const std::lock_guard lock(g_state_mutex);
      for (auto& [client, state] : clients) Drop(state);
      clients.clear();
    }
    g_object_unref(base);
  }

  // Returning TRUE tells umockdev the request was handled here; the answer goes out through the
  // client's completion in Answer.
  static gboolean OnIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client,
                          gpointer self) {
    static_cast<Handler*>(self)->Answer(client);
    return TRUE;
  }
  // Openings are counted even after an unplug, but then no device is opened, so every later
  // request of that client is answered as absent.
  static void OnConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client,
                          gpointer self) {
    auto& handler = *static_cast<Handler*>(self);
    std::lock_guard lock(g_state_mutex);
    ++handler.openings;
    if (!handler.unplugged) {
      handler.clients[client].device = handler.device_side.Open(handler.index);
    }
  }
  // Clearing the claimer lets another client claim the interface once this one has gone.
  static void OnVanished(UMockdevIoctlBase*, UMockdevIoctlClient* client,
                         gpointer self) {
    auto& handler = *static_cast<Handler*>(self);
    std::lock_guard lock(g_state_mutex);
    if (handler.claimer == client) handler.claimer = nullptr;
    const auto found = handler.clients.find(client);
    if (found == handler.clients.end()) return;
    Drop(found->second);
    handler.clients.erase(found);
  }

  // Balances the g_object_ref that Submit took for each URB still queued.
  static void Drop(Client& state) {
    for (auto* list :
         {&state.waiting_in, &state.stalled_out, &state.reapable}) {
      for (UMockdevIoctlData* urb : *list) g_object_unref(urb);
      list->clear();
    }
  }

  // Only Dispatch runs under the lock; the back-off sleep and the completion run outside it, so
  // the mutex is never held while sleeping. Completion reports -1 with the errno, or 0.
  void Answer(UMockdevIoctlClient* client) {
    const unsigned long request = umockdev_ioctl_client_get_request(client);
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    int error = 0;
    {
      std::lock_guard lock(g_state_mutex);
      // operator[] makes an empty state for a client OnConnected never recorded; with no device it
      // counts as absent.
      Client& state = clients[client];
      error = Dispatch(client, state, request, arg);
    }
    // Nothing to reap: let the client poll again a little later rather
    // than at once.
    if (error == EAGAIN)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    umockdev_ioctl_client_complete(client, error == 0 ? 0 : -1, error);
  }

  // Carries out one request; 0 or the errno of the failure.
  int Dispatch(UMockdevIoctlClient* client, Client& state,
               unsigned long request, UMockdevIoctlData* arg) {
    // Reap and discard are served even on an absent device, so a client can still collect URBs it
    // submitted before the unplug.
    const bool absent = unplugged || !state.device;
    if (request == USBDEVFS_REAPURB || request == USBDEVFS_REAPURBNDELAY) {
      return Reap(state, arg, absent);
    }
    if (request == USBDEVFS_DISCARDURB) return Discard(state, arg);
    if (absent) return ENODEV;
    switch (request) {
      case USBDEVFS_GET_CAPABILITIES: {
        UMockdevIoctlData* caps = Resolve(arg, sizeof(std::uint32_t));
        if (!caps) return EFAULT;
        *View<std::uint32_t>(caps) = USBDEVFS_CAP_BULK_CONTINUATION |
                                     USBDEVFS_CAP_NO_PACKET_SIZE_LIM |
                                     USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
        return 0;
      }
      case USBDEVFS_CLAIMINTERFACE:
        // While the kernel driver is bound a plain claim fails; a program must detach it first
        // through USBDEVFS_IOCTL or USBDEVFS_DISCONNECT_CLAIM. A repeated claim by the holder
        // succeeds and counts again.
        if ((claimer && claimer != client) || driver_bound) return EBUSY;
        return Claim(client);
      case USBDEVFS_DISCONNECT_CLAIM: {
        UMockdevIoctlData* data =
            Resolve(arg, sizeof(usbdevfs_disconnect_claim));
        if (!data) return EFAULT;
        const auto* claim = View<usbdevfs_disconnect_claim>(data);
        if (claimer && claimer != client) return EBUSY;
        // IF_DRIVER detaches only the named driver, EXCEPT_DRIVER only another one; with no driver
        // bound the flags are not looked at.
        if (driver_bound) {
          const bool named = std::strcmp(claim->driver, kKernelDriverName) == 0;
          if ((claim->flags & USBDEVFS_DISCONNECT_CLAIM_IF_DRIVER) && !named) {
            return EBUSY;
          }
          if ((claim->flags & USBDEVFS_DISCONNECT_CLAIM_EXCEPT_DRIVER) &&
              named) {
            return EBUSY;
          }
          driver_bound = false;
        }
        return Claim(client);
      }
      // Releasing does not rebind the kernel driver; only a USBDEVFS_CONNECT request does that.
      case USBDEVFS_RELEASEINTERFACE:
        if (claimer != client) return EINVAL;
        claimer = nullptr;
        return 0;
      case USBDEVFS_GETDRIVER: {
        UMockdevIoctlData* data = Resolve(arg, sizeof(usbdevfs_getdriver));
        if (!data) return EFAULT;
        auto* driver = View<usbdevfs_getdriver>(data);
        // The claimer wins over a bound kernel driver; with neither, ENODATA says no driver holds
        // the interface.
        const char* name = claimer        ? kUsbfsDriverName
                           : driver_bound ? kKernelDriverName
                                          : nullptr;
        if (!name) return ENODATA;
        std::snprintf(driver->driver, sizeof driver->driver, "%s", name);
        return 0;
      }
      case USBDEVFS_IOCTL: {
        UMockdevIoctlData* data = Resolve(arg, sizeof(usbdevfs_ioctl));
        if (!data) return EFAULT;
        const int code = View<usbdevfs_ioctl>(data)->ioctl_code;
        if (code == static_cast<int>(USBDEVFS_DISCONNECT)) {
          if (!driver_bound) return ENODATA;
          driver_bound = false;
          return 0;
        }
        // Reattaching is refused while a client holds the claim, and binds only a scanner set up
        // with a kernel driver.
        if (code == static_cast<int>(USBDEVFS_CONNECT)) {
          if (claimer) return EBUSY;
          driver_bound = setup.kernel_driver;
          return 0;
        }
        return ENOTTY;
      }
      case USBDEVFS_SUBMITURB:
        return Submit(state, arg);
      // Accepted and ignored: the emulated device has one configuration and no halted endpoints.
      case USBDEVFS_SETINTERFACE:
      case USBDEVFS_SETCONFIGURATION:
      case USBDEVFS_CLEAR_HALT:
      case USBDEVFS_RESETEP:
      case USBDEVFS_RESET:
        return 0;
      default:
        return ENOTTY;
    }
  }

  // Every successful claim adds one to `claims`, which Claims() reports.
  int Claim(UMockdevIoctlClient* client) {
    claimer = client;
    ++claims;
    return 0;
  }

  // Resolves in two steps, the URB and then the buffer its pointer names. A transfer that fails
  // still returns 0; its failure is in the URB's status when reaped.
  int Submit(Client& state, UMockdevIoctlData* arg) {
    UMockdevIoctlData* data = Resolve(arg, sizeof(usbdevfs_urb));
    if (!data) return EFAULT;
    const int length = View<usbdevfs_urb>(data)->buffer_length;
    if (length > 0 &&
        !umockdev_ioctl_data_resolve(data, offsetof(usbdevfs_urb, buffer),
                                     static_cast<gsize>(length), nullptr)) {
      return EFAULT;
    }
    auto* urb = View<usbdevfs_urb>(data);
    auto* buffer = static_cast<std::uint8_t*>(urb->buffer);
    urb->status = 0;
    urb->actual_length = 0;
    g_object_ref(data);
    // Control transfers complete at once and are reapable straight away.
    if (urb->type == USBDEVFS_URB_TYPE_CONTROL) {
      ControlTransfer(state, urb, buffer);
      state.reapable.push_back(data);
    } else if (urb->type != USBDEVFS_URB_TYPE_BULK) {
      g_object_unref(data);
      return EINVAL;
    } else if (urb->endpoint & 0x80) {
      state.waiting_in.push_back(data);
      ServeWaitingReads(state);
    } else if (BulkOut(state, urb, buffer)) {
      state.reapable.push_back(data);
    } else {
      state.stalled_out.push_back(data);
    }
    return 0;
  }

  // The buffer holds the 8-byte setup packet, then the data stage; words are little-endian, so
  // bytes 0x34, 0x12 read as 0x1234.
  static void ControlTransfer(Client& state, usbdevfs_urb* urb,
                              std::uint8_t* buffer) {
    // Setup packet: bmRequestType, bRequest, wValue, wIndex, wLength.
    const auto word = [&](int at) {
      return static_cast<std::uint16_t>(buffer[at] | buffer[at + 1] << 8);
    };
    const std::uint8_t request_type = buffer[0];
    // Type bits other than vendor (mask 0x60), or no room for a setup packet, complete as a stall.
    if ((request_type & 0x60) != 0x40 || urb->buffer_length < 8) {
      urb->status = -EPIPE;  // only vendor requests are known
      return;
    }
    platform::VendorRequest request;
    request.bmRequestType = request_type;
    request.bRequest = buffer[1];
    request.wValue = word(2);
    request.wIndex = word(4);
    const std::uint16_t length = word(6);
    if (!state.device->SendVendorRequest(request, buffer + 8, length)) {
      urb->status = -EPIPE;
      return;
    }
    // On success the whole wLength counts as transferred; the data stage sits at buffer + 8.
    urb->actual_length = length;
  }

  // False when the device did not take the data within its wait.
  bool BulkOut(Client& state, usbdevfs_urb* urb, const std::uint8_t* buffer) {
    // With a planned unplug the transfer is cut to the bytes left: limit 2048, 1536 sent, 1024
    // submitted leaves 512, which are written, and the URB ends with -ESHUTDOWN and 512
    // transferred.
    auto length = static_cast<std::uint32_t>(urb->buffer_length);
    bool unplug_now = false;
    if (unplug_after >= 0) {
      const auto left = static_cast<std::uint64_t>(unplug_after) - out_bytes;
      if (length > left) {
        length = static_cast<std::uint32_t>(left);
        unplug_now = true;
      }
    }
    // The count includes the cut part, so the limit is reached exactly.
    out_bytes += length;
    const platform::UsbWriteResult written =
        state.device->Write(buffer, length, kDeviceWriteWaitMs);
    if (unplug_now) {
      unplugged = true;
      urb->status = -ESHUTDOWN;
      urb->actual_length = static_cast<int>(length);
      return true;
    }
    // A timed-out write goes to stalled_out and completes only on discard or unplug.
    if (written.status == platform::UsbWriteStatus::kTimedOut) return false;
    if (written.status != platform::UsbWriteStatus::kDone) {
      urb->status = -EPIPE;
      return true;
    }
    urb->actual_length = static_cast<int>(written.count);
    return true;
  }

  // Fills waiting bulk IN transfers, in order, from the device's reads.
  void ServeWaitingReads(Client& state) {
    while (!state.waiting_in.empty()) {
      UMockdevIoctlData* data = state.waiting_in.front();
      auto* urb = View<usbdevfs_urb>(data);
      if (unplugged) {
        urb->status = -ESHUTDOWN;
      } else {
        const platform::UsbReadResult read =
            state.device->Read(static_cast<std::uint8_t*>(urb->buffer),
                               static_cast<std::uint32_t>(urb->buffer_length));
        if (read.ok && read.count == 0) return;  // nothing yet
        if (read.ok) {
          urb->actual_length = static_cast<int>(read.count);
        } else {
          urb->status = -EPIPE;
        }
      }
      state.waiting_in.pop_front();
      state.reapable.push_back(data);
    }
  }

  // Reaping is also the poll that serves waiting reads. After an unplug it moves every stalled OUT
  // to the reapable queue. With nothing ready it answers EAGAIN, or ENODEV when absent, so the
  // client stops polling. The URB's client address is written into the caller's slot, and Submit's
  // reference is dropped.
  int Reap(Client& state, UMockdevIoctlData* arg, bool absent) {
    if (state.device) ServeWaitingReads(state);
    while (unplugged && !state.stalled_out.empty()) {
      View<usbdevfs_urb>(state.stalled_out.front())->status = -ESHUTDOWN;
      state.reapable.push_back(state.stalled_out.front());
      state.stalled_out.pop_front();
    }
    if (state.reapable.empty()) return absent ? ENODEV : EAGAIN;
    UMockdevIoctlData* slot = Resolve(arg, sizeof(void*));
    if (!slot) return EFAULT;
    UMockdevIoctlData* data = state.reapable.front();
    state.reapable.pop_front();
    umockdev_ioctl_data_set_ptr(slot, 0, data);
    g_object_unref(data);
    return 0;
  }

  // The argument itself holds the URB's client address. Only waiting or stalled URBs can be
  // cancelled; they complete with -ENOENT and are then reaped like any other, while an already
  // completed one gives EINVAL.
  static int Discard(Client& state, UMockdevIoctlData* arg) {
    const auto address = *View<unsigned long>(arg);
    for (auto* list : {&state.waiting_in, &state.stalled_out}) {
      for (auto it = list->begin(); it != list->end(); ++it) {
        if ((*it)->client_addr != address) continue;
        View<usbdevfs_urb>(*it)->status = -ENOENT;
        state.reapable.push_back(*it);
        list->erase(it);
        return 0;
      }
    }
    return EINVAL;
  }

  const EmulatedScannerSetup setup;
  platform::StillImageDriver& device_side;
  const int index;

  // Keyed by umockdev's client, one per opening of the node.
  std::map<UMockdevIoctlClient*, Client> clients;
  // At most one client holds the interface at a time.
  UMockdevIoctlClient* claimer = nullptr;
  bool driver_bound;
  int openings = 0;
  int claims = 0;
  // Atomic because Unplug writes it without taking the mutex.
  std::atomic<bool> unplugged{false};
  // -1 means no unplug is planned.
  std::int64_t unplug_after = -1;
  std::uint64_t out_bytes = 0;

  UMockdevIoctlBase* base;
};

// --- the bus -----------------------------------------------------------------

struct EmulatedUsbBus::Testbed {
  Testbed() : testbed(umockdev_testbed_new()) {}
  ~Testbed() { g_object_unref(testbed); }
  UMockdevTestbed* testbed;
};

EmulatedUsbBus::EmulatedUsbBus() : testbed_(std::make_unique<Testbed>()) {}

// Handlers are detached before the testbed goes, and the scanners, which own the handlers, are
// freed only after that.
EmulatedUsbBus::~EmulatedUsbBus() {
  for (const auto& scanner : scanners_) {
    umockdev_testbed_detach_ioctl(testbed_->testbed, scanner->node().c_str(),
                                  nullptr);
  }
  testbed_.reset();
  scanners_.clear();
}

// A substring check: any LD_PRELOAD entry naming umockdev's preload library counts.
bool EmulatedUsbBus::Preloaded() {
  const char* preload = std::getenv("LD_PRELOAD");
  return preload && std::strstr(preload, "libumockdev-preload") != nullptr;
}

// A record umockdev rejects ends the process with its message. The handler is attached under the
// /dev path, while the scanner also keeps the path under the testbed root, which DenyAccess
// changes.
EmulatedScanner& EmulatedUsbBus::Add(const EmulatedScannerSetup& setup,
                                     platform::StillImageDriver& device_side,
                                     int index) {
  const std::string record = SysfsRecordOf(setup);
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(testbed_->testbed, record.c_str(),
                                        &error)) {
    std::fprintf(stderr, "umockdev: %s\n", error->message);
    g_error_free(error);
    std::abort();
  }
  gchar* root = umockdev_testbed_get_root_dir(testbed_->testbed);
  const std::string node = "/dev/bus/usb/" + Printed("%03d", setup.bus) + "/" +
                           Printed("%03d", setup.address);
  auto scanner = std::make_unique<EmulatedScanner>(setup, device_side, index,
                                                   std::string(root) + node);
  g_free(root);
  if (!umockdev_testbed_attach_ioctl(testbed_->testbed, node.c_str(),
                                     scanner->handler().base, &error)) {
    std::fprintf(stderr, "umockdev: %s\n", error->message);
    g_error_free(error);
    std::abort();
  }
  scanners_.push_back(std::move(scanner));
  return *scanners_.back();
}

// --- one scanner -------------------------------------------------------------

EmulatedScanner::EmulatedScanner(const EmulatedScannerSetup& setup,
                                 platform::StillImageDriver& device_side,
                                 int index, std::string node_in_testbed)
    : node_("/dev/bus/usb/" + Printed("%03d", setup.bus) + "/" +
            Printed("%03d", setup.address)),
      node_in_testbed_(std::move(node_in_testbed)),
      handler_(std::make_unique<Handler>(setup, device_side, index)) {}

EmulatedScanner::~EmulatedScanner() = default;

// No lock: `unplugged` is atomic, and requests already dispatched finish as they were.
void EmulatedScanner::Unplug() { handler_->unplugged = true; }

// Resets the byte count so the limit counts from this call.
void EmulatedScanner::UnplugAfterOutBytes(std::uint64_t bytes) {
  std::lock_guard lock(g_state_mutex);
  handler_->out_bytes = 0;
  handler_->unplug_after = static_cast<std::int64_t>(bytes);
}

// Mode 0 on the testbed's file; the result of chmod is not checked.
void EmulatedScanner::DenyAccess() { ::chmod(node_in_testbed_.c_str(), 0); }

bool EmulatedScanner::KernelDriverBound() const {
  std::lock_guard lock(g_state_mutex);
  return handler_->driver_bound;
}

int EmulatedScanner::Openings() const {
  std::lock_guard lock(g_state_mutex);
  return handler_->openings;
}

int EmulatedScanner::Claims() const {
  std::lock_guard lock(g_state_mutex);
  return handler_->claims;
}

// --- permissions
// ---------------------------------------------------------------

namespace {

// The capabilities that let a root process pass file permission checks.
constexpr int kOverrideCapabilities[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH};

// The version 3 header takes two data structs, capabilities 0-31 in the first and 32-63 in the
// second; pid 0 means the calling thread.
bool Capabilities(__user_cap_data_struct (&data)[2], bool set) {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  return syscall(set ? SYS_capset : SYS_capget, &header, data) == 0;
}

}  // namespace

ScopedFilePermissionsApply::ScopedFilePermissionsApply() {
  __user_cap_data_struct data[2] = {};
  if (!Capabilities(data, false)) return;
  saved_effective_[0] = data[0].effective;
  saved_effective_[1] = data[1].effective;
  // Both capabilities are below 32, so only the first struct's effective set changes.
  for (const int capability : kOverrideCapabilities) {
    data[0].effective &= ~(1u << capability);
  }
  // Restoring in the destructor happens only when this capset succeeded.
  changed_ = Capabilities(data, true);
}

// Reads the current sets again so that only the effective sets are put back as they were.
ScopedFilePermissionsApply::~ScopedFilePermissionsApply() {
  if (!changed_) return;
  __user_cap_data_struct data[2] = {};
  if (!Capabilities(data, false)) return;
  data[0].effective = saved_effective_[0];
  data[1].effective = saved_effective_[1];
  Capabilities(data, true);
}

}  // namespace refloq::libusb_testing

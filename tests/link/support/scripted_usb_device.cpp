/*
 * Implements the scripted device and driver. Each device call first records its arguments into the
 * shared UsbScript, then takes its result from the front of the script's queues, falling back to
 * success when a queue is empty. The driver maps indices to scripts under a mutex, logs every
 * open, and hands out devices that share their script, so a test can read the record after the
 * link has dropped the device.
 */
#include "tests/link/support/scripted_usb_device.h"

#include <algorithm>
#include <cstring>

namespace refloq::link::testing {

bool ScriptedUsbDevice::ReadDescriptor(platform::DeviceDescriptor& out) {
  // With descriptor_ok false the request fails and the output is left untouched.
  if (!script_->descriptor_ok) return false;
  out = script_->descriptor;
  return true;
}

platform::UsbWriteResult ScriptedUsbDevice::Write(const std::uint8_t* data,
                                                  std::uint32_t length,
                                                  std::uint32_t wait_ms) {
  script_->writes.emplace_back(data, data + length);
  script_->write_waits.push_back(wait_ms);
  // An empty queue means every write completes in full.
  if (script_->writes_to_come.empty()) {
    return {platform::UsbWriteStatus::kDone, length};
  }
  const platform::UsbWriteResult result = script_->writes_to_come.front();
  script_->writes_to_come.pop_front();
  return result;
}

platform::UsbReadResult ScriptedUsbDevice::Read(std::uint8_t* buffer,
                                                std::uint32_t length) {
  ++script_->read_calls;
  // An empty queue answers each read with success and zero bytes.
  if (script_->reads_to_come.empty()) return {true, 0};
  UsbRead& next = script_->reads_to_come.front();
  platform::UsbReadResult result{next.ok, 0, next.gone};
  if (next.ok) {
    // Bytes beyond the requested length are dropped, not kept for the next read.
    const auto count = std::min<std::size_t>(length, next.bytes.size());
    if (count > 0) std::memcpy(buffer, next.bytes.data(), count);
    result.count = static_cast<std::uint32_t>(count);
  }
  // An entry with repeat 3 answers three reads before it is removed; a repeat of 0 or less still
  // answers once.
  if (--next.repeat <= 0) script_->reads_to_come.pop_front();
  return result;
}

bool ScriptedUsbDevice::SendVendorRequest(
    const platform::VendorRequest& request, std::uint8_t* data,
    std::uint32_t length) {
  script_->vendor_requests.push_back(request);
  // The buffer is copied before the reply overwrites it, so a test can see what the link passed
  // in.
  script_->vendor_buffers_on_entry.emplace_back(data, data + length);
  if (!script_->vendor_ok) return false;
  const auto count =
      std::min<std::size_t>(length, script_->vendor_reply.size());
  if (count > 0) std::memcpy(data, script_->vendor_reply.data(), count);
  return true;
}

ScriptedUsbDriver::ScriptedUsbDriver() : installed_(*this) {}

ScriptedUsbDriver::~ScriptedUsbDriver() = default;

std::shared_ptr<UsbScript> ScriptedUsbDriver::AddDevice(int index) {
  const std::lock_guard<std::mutex> lock(mutex_);
  // operator[] inserts an empty entry when the index is new; an existing script is kept, so adding
  // the same index twice returns the same script.
  std::shared_ptr<UsbScript>& script = devices_[index];
  if (!script) script = std::make_shared<UsbScript>();
  return script;
}

std::unique_ptr<platform::StillImageDevice> ScriptedUsbDriver::Open(int index) {
  const std::lock_guard<std::mutex> lock(mutex_);
  const auto found = devices_.find(index);
  if (found == devices_.end()) return nullptr;
  opened_.push_back(index);
  // Reopening resets closed, which the device's destructor sets when the link lets it go.
  found->second->closed = false;
  return std::make_unique<ScriptedUsbDevice>(found->second);
}

std::vector<int> ScriptedUsbDriver::OpenedIndices() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return opened_;
}

}  // namespace refloq::link::testing

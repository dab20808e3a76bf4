/*
 * Holds one simulated scanner's state, handlers, faults and wire record behind a single mutex, and
 * serves them to Session through Dispatch, StatusReply, TakeFault and Append. A session asks
 * TakeFault which fault applies to a phase, Dispatch for the handler's response, and Append to log
 * what arrived. Append wakes WaitForRecord callers, then passes the entry to the observer under a
 * second mutex. Connection refusal is versioned: SetRefuseConnections raises the version and waits
 * for each registered front end to report it through PolicyApplied.
 */
#include "sim/device_engine.h"

#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "protocol/byte_order.h"
#include "protocol/device_status.h"
#include "sim/bytes.h"
#include "sim/session.h"
#include "sim/standard_handlers.h"

namespace refloq::sim {

DeviceEngine::DeviceEngine(ScannerState initial)
    : state_(std::move(initial)), handlers_(StandardHandlers()) {}

DeviceEngine::~DeviceEngine() = default;

void DeviceEngine::SetHandler(std::uint8_t bCommand, CommandHandler handler) {
  std::lock_guard lock(mutex_);
  handlers_[bCommand] = std::move(handler);
}

CommandHandler DeviceEngine::HandlerOf(std::uint8_t bCommand) const {
  std::lock_guard lock(mutex_);
  const auto it = handlers_.find(bCommand);
  // Returns a copy, so the caller can run the handler without holding the lock; an empty function
  // means no handler.
  return it == handlers_.end() ? CommandHandler() : it->second;
}

void DeviceEngine::AddFault(const Fault& fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(fault);
}

void DeviceEngine::ClearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void DeviceEngine::SetRefuseConnections(bool refuse) {
  std::unique_lock lock(mutex_);
  refuse_connections_ = refuse;
  const std::uint64_t version = ++policy_version_;
  // wait_for releases the mutex while it waits, so PolicyApplied can take it. The wait ends when
  // every registered id has applied at least this version, or after one unscaled second.
  policy_applied_.wait_for(lock, std::chrono::seconds(1), [&] {
    for (const auto& [id, applied] : front_ends_) {
      if (applied < version) return false;
    }
    return true;
  });
}

int DeviceEngine::RegisterFrontEnd() {
  std::lock_guard lock(mutex_);
  const int id = next_front_end_++;
  // A new front end starts at version 0, so a refusal set after it registers waits for its report.
  front_ends_[id] = 0;
  return id;
}

void DeviceEngine::UnregisterFrontEnd(int id) {
  {
    std::lock_guard lock(mutex_);
    // The id is removed before notifying, so a waiting SetRefuseConnections stops waiting for a
    // front end that is gone.
    front_ends_.erase(id);
  }
  policy_applied_.notify_all();
}

DeviceEngine::ConnectionPolicy DeviceEngine::CurrentConnectionPolicy() const {
  std::lock_guard lock(mutex_);
  return {refuse_connections_, policy_version_};
}

void DeviceEngine::PolicyApplied(int id, std::uint64_t version) {
  {
    std::lock_guard lock(mutex_);
    const auto found = front_ends_.find(id);
    // Versions only go forward: a stale or repeated report, or an unknown id, changes nothing and
    // wakes no one.
    if (found == front_ends_.end() || found->second >= version) return;
    found->second = version;
  }
  policy_applied_.notify_all();
}

bool DeviceEngine::RefusesConnections() const {
  std::lock_guard lock(mutex_);
  return refuse_connections_;
}

void DeviceEngine::UpdateState(
    const std::function<void(ScannerState&)>& change) {
  std::lock_guard lock(mutex_);
  change(state_);
}

ScannerState DeviceEngine::State() const {
  std::lock_guard lock(mutex_);
  return state_;
}

std::vector<WireEntry> DeviceEngine::Record() const {
  std::lock_guard lock(mutex_);
  return record_;
}

bool DeviceEngine::WaitForRecord(std::size_t count,
                                 std::uint32_t timeout_ms) const {
  return WaitForRecord(
      [count](const std::vector<WireEntry>& record) {
        return record.size() >= count;
      },
      timeout_ms);
}

bool DeviceEngine::WaitForRecord(
    const std::function<bool(const std::vector<WireEntry>&)>& done,
    std::uint32_t timeout_ms) const {
  std::unique_lock lock(mutex_);
  // The timeout is scaled by the platform clock. The predicate is checked before any wait and
  // again after each Append notification, so a record already long enough returns true at once.
  return record_grew_.wait_for(
      lock, std::chrono::milliseconds(platform::Clock::ToRealMs(timeout_ms)),
      [&] { return done(record_); });
}

void DeviceEngine::ClearRecord() {
  std::lock_guard lock(mutex_);
  record_.clear();
}

void DeviceEngine::SetObserver(std::function<void(const WireEntry&)> observer) {
  std::lock_guard lock(observer_mutex_);
  observer_ = std::move(observer);
}

std::unique_ptr<Session> DeviceEngine::OpenSession(std::string transport) {
  std::uint64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    id = next_session_++;
  }
  return std::make_unique<Session>(*this, id, std::move(transport));
}

bool DeviceEngine::HandleVendorRequest(std::uint64_t session,
                                       const platform::VendorRequest& request,
                                       std::uint8_t* data,
                                       std::uint32_t length) {
  WireEntry entry;
  entry.kind = WireEntry::Kind::kVendorRequest;
  entry.session = session;
  entry.transport = "usb";
  // The six logged bytes are the request type, the request, then wValue and wIndex little-endian
  // at offsets 2 and 4.
  entry.bytes = {request.bmRequestType, request.bRequest, 0, 0, 0, 0};
  protocol::StoreLe16(&entry.bytes[2], request.wValue);
  protocol::StoreLe16(&entry.bytes[4], request.wIndex);
  std::uint8_t result = 0;
  {
    std::lock_guard lock(mutex_);
    result = state_.control_pipe_result;
    // Only a zero result changes the lock: request 1 locks the control pipe and request 2 unlocks
    // it. A non-zero control_pipe_result leaves the lock as it is and is reported in the reply.
    if (result == 0 && request.bRequest == 1) state_.control_pipe_locked = true;
    if (result == 0 && request.bRequest == 2) {
      state_.control_pipe_locked = false;
    }
  }
  // Called after the mutex is released, since Append takes the mutex itself.
  Append(std::move(entry));
  // The whole buffer is zeroed, and the result goes in byte 4 only when the buffer reaches that
  // far: length 5 gives bytes 0 to 3 zero and byte 4 the result.
  std::fill(data, data + length, std::uint8_t{0});
  if (length >= 5) data[4] = result;
  return true;
}

Response DeviceEngine::Dispatch(const Request& request) {
  std::lock_guard lock(mutex_);
  const auto found = handlers_.find(request.block.bCommand);
  // An unknown command code still gets a full status record; dwLastErr is set on a copy, so the
  // stored state keeps its own error.
  if (found == handlers_.end()) {
    protocol::sKestoDeviceStatus status = state_.status;
    status.dwLastErr = kErrUnknownCommand;
    return {CopyBytes(protocol::EncodeDeviceStatus(status)), {}};
  }
  Response response = found->second(state_, request);
  // A handler that leaves the reply empty gets the status record as it stands after the handler
  // ran, so its state changes show in the reply.
  if (response.reply.empty()) {
    response.reply = CopyBytes(protocol::EncodeDeviceStatus(state_.status));
  }
  return response;
}

std::vector<std::uint8_t> DeviceEngine::StatusReply(std::uint32_t size) const {
  std::lock_guard lock(mutex_);
  // CopyBytes fits the encoded status to `size` bytes, so one call serves both the 32-byte and the
  // 108-byte reply.
  return CopyBytes(protocol::EncodeDeviceStatus(state_.status), size);
}

std::optional<Fault> DeviceEngine::TakeFault(
    const protocol::sKestoCommandBlock& block, FaultPhase phase) {
  std::lock_guard lock(mutex_);
  for (Fault& fault : faults_) {
    // Faults are tried in the order they were added, and only the first match is used. A count of
    // -1 is never decremented, so it matches every time; a positive count falls to 0 and then
    // stops matching.
    if (fault.Matches(block.bCommand, block.wParameter, phase)) {
      if (fault.count > 0) --fault.count;
      return fault;
    }
  }
  return std::nullopt;
}

void DeviceEngine::Append(WireEntry entry) {
  {
    std::lock_guard lock(mutex_);
    record_.push_back(entry);
  }
  // The notify happens outside the mutex. The observer runs under its own mutex only, so calls
  // from several sessions come one at a time and can still read the engine.
  record_grew_.notify_all();
  std::lock_guard lock(observer_mutex_);
  if (observer_) observer_(entry);
}

}  // namespace refloq::sim

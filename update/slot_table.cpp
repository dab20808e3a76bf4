/*
 * Keeps one busy flag and one worker thread per Update Table row. A starter claims a slot with
 * TryClaim, joins the slot's old worker with JoinThread and stores the new one with AttachThread.
 * The worker frees the slot with Release and sets its `ended` flag as its last act. At shutdown,
 * WaitForWorkers polls those flags and joins each worker that has ended or detaches it.
 */
#include "update/slot_table.h"

#include <algorithm>

#include "platform/clock.h"

namespace refloq::update {

// Destroying a joinable std::thread calls std::terminate, so any thread still held here is
// detached.
SlotTable::~SlotTable() {
  for (DeviceSlot& slot : slots_) {
    if (slot.thread.joinable()) slot.thread.detach();
  }
}

bool SlotTable::TryClaim(int index) {
  if (!InRange(index)) return false;
  DeviceSlot& slot = slots_[static_cast<std::size_t>(index)];
  bool idle = false;
  // The exchange from false to true lets only one of two racing claimers win; the loser, or a
  // claim on a slot that is already busy, gets false.
  if (!slot.busy.compare_exchange_strong(idle, true)) return false;
  slot.row.store(index);
  return true;
}

void SlotTable::Release(int index) {
  if (InRange(index)) slots_[static_cast<std::size_t>(index)].busy = false;
}

bool SlotTable::IsBusy(int index) const {
  return InRange(index) && slots_[static_cast<std::size_t>(index)].busy;
}

bool SlotTable::AnyBusy() const {
  return std::any_of(slots_.begin(), slots_.end(),
                     [](const DeviceSlot& slot) { return slot.busy.load(); });
}

int SlotTable::BusyCount() const {
  return static_cast<int>(
      std::count_if(slots_.begin(), slots_.end(),
                    [](const DeviceSlot& slot) { return slot.busy.load(); }));
}

void SlotTable::AttachThread(int index, std::thread thread,
                             std::shared_ptr<const std::atomic<bool>> ended) {
  if (!InRange(index)) {
    if (thread.joinable()) thread.detach();
    return;
  }
  // Assigning to a std::thread that is still joinable would terminate the program, so the old
  // worker is joined first.
  JoinThread(index);
  DeviceSlot& slot = slots_[static_cast<std::size_t>(index)];
  slot.thread = std::move(thread);
  slot.ended = std::move(ended);
}

void SlotTable::JoinThread(int index) {
  if (!InRange(index)) return;
  DeviceSlot& slot = slots_[static_cast<std::size_t>(index)];
  if (slot.thread.joinable()) slot.thread.join();
  slot.ended.reset();
}

bool SlotTable::HasThread(int index) const {
  return InRange(index) &&
         slots_[static_cast<std::size_t>(index)].thread.joinable();
}

bool SlotTable::WaitForEnd(const std::atomic<bool>& ended,
                           std::uint32_t wait_ms) {
  // Polls in short steps so that a worker that ends early is seen early.
  const std::uint32_t start = platform::Clock::TickCount();
  // Each poll sleeps at most 20 ms, or less when the whole wait is shorter; with wait_ms 5, for
  // example, it polls every 5 ms.
  const std::uint32_t step = std::min<std::uint32_t>(wait_ms, 20);
  while (!ended.load()) {
    if (platform::Clock::HasPassed(start, wait_ms)) return false;
    platform::Clock::Sleep(step);
  }
  return true;
}

int SlotTable::WaitForWorkers(int max_waits, std::uint32_t wait_ms) {
  int left_running = 0;
  for (DeviceSlot& slot : slots_) {
    if (!slot.thread.joinable()) continue;
    // A thread stored without an `ended` flag counts as ended and is joined at once, which blocks
    // until it finishes.
    bool ended = slot.ended == nullptr;
    for (int wait = 0; !ended && wait < max_waits; ++wait) {
      ended = WaitForEnd(*slot.ended, wait_ms);
    }
    if (ended) {
      slot.thread.join();
    } else {
      slot.thread.detach();
      ++left_running;
    }
    slot.ended.reset();
  }
  return left_running;
}

}  // namespace refloq::update

/*
 * Asks several scanners for their device status in parallel. A few worker threads take address
 * indices from a shared counter, run QueryStatus on each address, and queue the (index, answer)
 * pairs. The calling thread takes the pairs off that queue one at a time and hands each to the
 * callback, so callbacks come in the order the queries finish, not in address order.
 */
#include "discovery/status_confirmation.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/thread_seams.h"
#include "protocol/command_routines.h"
#include "protocol/device_status.h"

namespace refloq::discovery {

// A failed read means no answer. A nonzero last error wins over the firmware state, so an erroring
// scanner is never reported as ready or busy.
StatusAnswer QueryStatus(const link::DeviceAddress& address) {
  protocol::StatusReply reply{};
  if (!protocol::ReadDeviceStatus(address, reply)) {
    return StatusAnswer::kNoAnswer;
  }
  const auto status = protocol::DecodeDeviceStatus(reply.data());
  if (status.dwLastErr != 0) return StatusAnswer::kDeviceError;
  return status.wFWInfo == protocol::SCANNER_STATUS_READY ? StatusAnswer::kReady
                                                          : StatusAnswer::kBusy;
}

void ConfirmScanners(std::span<const link::DeviceAddress> addresses,
                     const ConfirmedScanner& confirmed) {
  // With nothing to query, no threads are started and the callback is never called.
  if (addresses.empty()) return;
  std::mutex mutex;
  std::condition_variable answered;
  std::size_t next = 0;
  std::deque<std::pair<std::size_t, StatusAnswer>> done;

  const auto work = [&] {
    for (;;) {
      std::size_t index = 0;
      {
        std::lock_guard lock(mutex);
        if (next == addresses.size()) return;
        index = next++;
      }
      const StatusAnswer answer = QueryStatus(addresses[index]);
      {
        std::lock_guard lock(mutex);
        done.emplace_back(index, answer);
      }
      answered.notify_one();
    }
  };
  std::vector<std::thread> workers;
  // One thread per address up to the cap: 5 addresses start 5 workers, and 200 addresses start 32.
  const std::size_t count = std::min(kConfirmThreads, addresses.size());
  // The workers query with the search's seams (an engine's scanner port).
  for (std::size_t i = 0; i < count; ++i) {
    workers.emplace_back(platform::CarryThreadSeams(work));
  }

  for (std::size_t delivered = 0; delivered < addresses.size(); ++delivered) {
    std::unique_lock lock(mutex);
    answered.wait(lock, [&] { return !done.empty(); });
    const auto [index, answer] = done.front();
    done.pop_front();
    lock.unlock();
    // The callback runs with the lock released, so workers keep queuing answers while it runs.
    confirmed(addresses[index], answer);
  }
  // Every worker has returned or is about to return, since all indices were taken before the last
  // answer was queued.
  for (auto& worker : workers) worker.join();
}

}  // namespace refloq::discovery

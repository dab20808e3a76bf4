#pragma once
// Asking the scanners a search heard from for their status, several at a
// time: a fleet of 200 is confirmed in the time of a few queries, and a
// silent address holds up only its own query.
//
// Threads: the queries run on up to kConfirmThreads threads of their own;
// `confirmed` is called on the calling thread, one call at a time, as each
// query ends.
#include <cstddef>
#include <functional>
#include <span>

#include "link/device_address.h"

namespace refloq::discovery {

inline constexpr std::size_t kConfirmThreads = 32;

// How one scanner answered GET_DEVICE_STATUS.
enum class StatusAnswer { kReady, kBusy, kDeviceError, kNoAnswer };

// GET_DEVICE_STATUS of one address: kReady when wFWInfo and dwLastErr are
// 0, kDeviceError when dwLastErr is not 0, else kBusy.
StatusAnswer QueryStatus(const link::DeviceAddress& address);

using ConfirmedScanner =
    std::function<void(const link::DeviceAddress&, StatusAnswer)>;

// Queries every address once and returns when all have answered or failed.
void ConfirmScanners(std::span<const link::DeviceAddress> addresses,
                     const ConfirmedScanner& confirmed);

}  // namespace refloq::discovery

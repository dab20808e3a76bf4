#pragma once
// What the general update workflow reads besides its job: the window's
// firmware image and settings, and the way to find a restarted scanner.
// Shared read-only by every worker while jobs run.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "link/device_address.h"
#include "update/step_sink.h"

namespace refloq::update {

// Finds the scanner whose UUID text is `wanted_id` again after its restart:
// the address where a scanner of that UUID answered ready
// (RediscoverDevice of discovery/), or nothing.  The job reads the UUID
// there itself before it believes it.
using Rediscoverer = std::function<std::optional<link::DeviceAddress>(
    std::string_view wanted_id)>;

struct UpdateEnvironment {
  // The deciphered image, and what keeps its bytes alive while a job may
  // still read them (the image's shared pointer), so that a worker left
  // running at close never reads freed memory.
  std::span<const std::uint8_t> firmware;
  std::shared_ptr<const void> firmware_owner;
  // The "Wait for Device to Wake Up" check box.
  bool wait_for_wake = true;
  // "EnableDowngrade" of the settings: nonzero runs the downgrade guard.
  int enable_downgrade = 1;
  // A dry run: every check up to the image, then the scanner is unlocked
  // and the job ends "Checked, Ready for the Update." (kWouldUpdate); no
  // shell command, no image, no restart.
  bool dry_run = false;
  // Where the step trace would go; the trace switch is always 0.
  std::string trace_path;
  // Where the step lines go besides, with their job; null: nowhere.
  std::shared_ptr<StepSink> steps;
  // Unset: a restarted scanner is never found by its UUID.
  Rediscoverer rediscover;
};

}  // namespace refloq::update

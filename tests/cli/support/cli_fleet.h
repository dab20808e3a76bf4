#pragma once
// Simulated network scanners for the CLI's tests (the shared fleet, the
// link pointed at it), with what the CLI's tests ask of them besides.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "protocol/command_catalogue.h"
#include "sim/fleet.h"
#include "tests/cli/support/package_file.h"
#include "tests/sim/support/simulated_fleet.h"

namespace refloq::cli::testing {

using sim::testing::FleetAddress;
using sim::testing::UpdatableScanner;
using sim::testing::UpdatableScanners;

// `update --package FILE [options] ADDRESS...` for scanners 0 to count-1.
inline std::vector<std::string> FleetUpdateArgs(
    const PackageFile& package, int count,
    const std::vector<std::string>& options = {}) {
  std::vector<std::string> args = {"update", "--package", package.path()};
  args.insert(args.end(), options.begin(), options.end());
  for (int i = 0; i < count; ++i) args.push_back(FleetAddress(i));
  return args;
}

// For tests that check a scanner is left unlocked: that hangs on the
// unlock's exchange ending inside its command limit, which at this scale
// (2.4 s) stays above what a loaded host or a sanitizer takes; at the
// default scale (240 ms) a loaded host can run past it, and the key then
// never leaves.
inline constexpr double kUnlockCheckScale = 5.0;

class CliFleet {
 public:
  // scale: nothing waits for a time limit to pass; a gentle scale keeps a
  // slow connection (Wine, sanitizers, a loaded host) inside the limits.
  explicit CliFleet(std::vector<sim::ScannerSetup> scanners,
                    double scale = 50.0)
      : fleet_(std::move(scanners), scale) {}

  sim::DeviceEngine& engine(int i) { return fleet_.engine(i); }

  // Scanner i's state once it has taken in the key of every unlock it was
  // sent (or that unlock's connection has ended), waiting at most 2 s of
  // real time.  The key follows the unlock's reply and has none of its own,
  // so the program can end before the scanner's connection thread has read
  // it.
  sim::ScannerState SettledState(int i) {
    engine(i).WaitForRecord(
        [](const std::vector<sim::WireEntry>& record) {
          const auto count = [&](sim::WireEntry::Kind kind) {
            return std::count_if(
                record.begin(), record.end(), [&](const sim::WireEntry& e) {
                  return e.kind == kind &&
                         e.block.bCommand ==
                             protocol::kRefloqUnlockScanner.bCommand &&
                         e.block.wParameter ==
                             protocol::kRefloqUnlockScanner.wParameter;
                });
          };
          return count(sim::WireEntry::Kind::kData) >=
                 count(sim::WireEntry::Kind::kBlock);
        },
        static_cast<std::uint32_t>(2000 * platform::Clock::Scale()));
    return engine(i).State();
  }

 private:
  sim::testing::SimulatedFleet fleet_;
};

}  // namespace refloq::cli::testing

#pragma once
// Simulated network scanners for the CLI's tests: scanner i on
// 127.0.0.(2 + i) at a port of this run's own (the link is pointed at it),
// each optionally running an update timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "link/device_connection.h"
#include "platform/clock.h"
#include "protocol/command_catalogue.h"
#include "sim/fleet.h"
#include "tests/cli/support/package_file.h"

namespace refloq::cli::testing {

inline std::string FleetAddress(int i) {
  return "127.0.0." + std::to_string(2 + i);
}

// A scanner that passes the downgrade guard and goes through an update.
inline sim::ScannerSetup UpdatableScanner(int i) {
  sim::ScannerSetup setup;
  setup.address = FleetAddress(i);
  setup.state.uuid_text =
      sim::NumberedUuidText(static_cast<std::uint32_t>(i + 1));
  setup.state.downgrade_permission = 1;
  setup.timeline = sim::UpdateTimelineOptions{};
  return setup;
}

// `count` such scanners.
inline std::vector<sim::ScannerSetup> UpdatableScanners(int count) {
  std::vector<sim::ScannerSetup> setups;
  for (int i = 0; i < count; ++i) setups.push_back(UpdatableScanner(i));
  return setups;
}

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
                    double scale = 50.0) {
    platform::Clock::SetScale(scale);
    sim::Scenario scenario;
    scenario.port =
        static_cast<std::uint16_t>(30000 + std::random_device{}() % 20000);
    scenario.scanners = std::move(scanners);
    std::string error;
    EXPECT_TRUE(fleet_.Start(scenario, error)) << error;
    fleet_port_.emplace(scenario.port);
  }
  ~CliFleet() { fleet_.Stop(); }
  CliFleet(const CliFleet&) = delete;
  CliFleet& operator=(const CliFleet&) = delete;

  sim::DeviceEngine& engine(int i) {
    return fleet_.engine(static_cast<std::size_t>(i));
  }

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
  sim::Fleet fleet_;
  std::optional<link::ScopedScannerTcpPort> fleet_port_;
};

}  // namespace refloq::cli::testing

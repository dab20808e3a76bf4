#pragma once
// Simulated network scanners for the tests of the front ends and the
// engine: scanner i on 127.0.0.(2 + i) at a port of this run's own, each
// optionally running an update timeline.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "link/device_connection.h"
#include "platform/clock.h"
#include "sim/fleet.h"

namespace refloq::sim::testing {

inline std::string FleetAddress(int i) {
  return "127.0.0." + std::to_string(2 + i);
}

// A scanner that passes the downgrade guard and goes through an update.
inline ScannerSetup UpdatableScanner(int i) {
  ScannerSetup setup;
  setup.address = FleetAddress(i);
  setup.state.uuid_text = NumberedUuidText(static_cast<std::uint32_t>(i + 1));
  setup.state.downgrade_permission = 1;
  setup.timeline = UpdateTimelineOptions{};
  return setup;
}

// `count` such scanners.
inline std::vector<ScannerSetup> UpdatableScanners(int count) {
  std::vector<ScannerSetup> setups;
  for (int i = 0; i < count; ++i) setups.push_back(UpdatableScanner(i));
  return setups;
}

// How a test reaches the fleet's port: the process's link is pointed at
// it, or it is left to an engine whose context names it.
enum class FleetPort { kProcess, kOwn };

class SimulatedFleet {
 public:
  // scale: nothing waits for a time limit to pass; a gentle scale keeps a
  // slow connection (Wine, sanitizers, a loaded host) inside the limits.
  explicit SimulatedFleet(std::vector<ScannerSetup> scanners,
                          double scale = 50.0,
                          FleetPort reach = FleetPort::kProcess) {
    platform::Clock::SetScale(scale);
    Scenario scenario;
    scenario.port =
        static_cast<std::uint16_t>(30000 + std::random_device{}() % 20000);
    scenario.scanners = std::move(scanners);
    std::string error;
    EXPECT_TRUE(fleet_.Start(scenario, error)) << error;
    port_ = scenario.port;
    if (reach == FleetPort::kProcess) process_port_.emplace(port_);
  }
  ~SimulatedFleet() { fleet_.Stop(); }
  SimulatedFleet(const SimulatedFleet&) = delete;
  SimulatedFleet& operator=(const SimulatedFleet&) = delete;

  DeviceEngine& engine(int i) {
    return fleet_.engine(static_cast<std::size_t>(i));
  }
  std::uint16_t port() const { return port_; }

 private:
  Fleet fleet_;
  std::uint16_t port_ = 0;
  std::optional<link::ScopedScannerTcpPort> process_port_;
};

}  // namespace refloq::sim::testing

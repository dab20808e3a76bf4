#pragma once
// A fleet of simulated scanners on TCP, one engine and one listener per
// address, as scanner-sim runs them; a scanner whose setup has a timeline
// runs it from the start, and one with a return address moves its listener
// there as it comes back from its restart.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/device_engine.h"
#include "sim/scenario.h"
#include "sim/tcp_front_end.h"
#include "sim/update_timeline.h"

namespace refloq::sim {

class Fleet {
 public:
  using Observer =
      std::function<void(const std::string& address, const WireEntry& entry)>;

  ~Fleet();
  // Sees every entry of every scanner's record.  Set it before Start.
  void SetObserver(Observer observer) { observer_ = std::move(observer); }
  // Told (on the scanner's timeline thread) when scanner `index` has moved
  // to `address`.  Set it before Start.
  using MoveObserver =
      std::function<void(std::size_t index, const std::string& address)>;
  void SetMoveObserver(MoveObserver observer) {
    move_observer_ = std::move(observer);
  }
  // Starts every scanner of the scenario; on the first that cannot listen,
  // stops the others and returns false with `error` naming it.
  bool Start(const Scenario& scenario, std::string& error);
  void Stop();

  std::size_t size() const { return scanners_.size(); }
  DeviceEngine& engine(std::size_t i) { return *scanners_[i]->engine; }
  // The address the scanner started at (its name, also after a move).
  const std::string& address(std::size_t i) const {
    return scanners_[i]->address;
  }
  std::uint16_t port(std::size_t i) const {
    std::lock_guard lock(scanners_[i]->front_end_mutex);
    return scanners_[i]->front_end->port();
  }

 private:
  struct Scanner {
    std::string address;
    std::unique_ptr<DeviceEngine> engine;
    mutable std::mutex front_end_mutex;  // a move replaces the front end
    std::unique_ptr<TcpFrontEnd> front_end;
    std::unique_ptr<UpdateTimeline> timeline;  // ends before the engine
  };
  // Replaces the scanner's listener by one at `address` on the same port
  // (on its timeline thread; `index` is for the move observer).
  void Move(Scanner& scanner, std::size_t index, const std::string& address);

  Observer observer_;
  MoveObserver move_observer_;
  std::vector<std::unique_ptr<Scanner>> scanners_;
};

// One line per scanner of the images it received whole, for a process
// that runs the fleet to tell another: "ADDRESS COUNT [LENGTH SHA256]...".
std::string DescribeReceivedImages(Fleet& fleet);

}  // namespace refloq::sim

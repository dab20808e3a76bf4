/*
 * Builds a scenario's scanners in order, each with its own engine, faults, refusal setting,
 * observer wrapper, TCP listener and optional update timeline. All of them are torn down on a
 * failure or on destruction. A scanner with a return address gets a timeline that calls Move,
 * which swaps its listener under front_end_mutex for one at the new address on the same port.
 */
#include "sim/fleet.h"

#include <sstream>

#include "link/device_connection.h"

namespace refloq::sim {

Fleet::~Fleet() { Stop(); }

bool Fleet::Start(const Scenario& scenario, std::string& error) {
  for (const ScannerSetup& setup : scenario.scanners) {
    platform::Ipv4Address ip{};
    std::uint8_t bytes[4];
    if (!link::ParseIpv4Address(setup.address, bytes)) {
      error = "\"" + setup.address + "\" is not an IPv4 address";
      // Scanners already started are stopped and removed, so a failed Start leaves an empty fleet.
      Stop();
      return false;
    }
    std::copy(bytes, bytes + 4, ip.begin());
    auto scanner = std::make_unique<Scanner>();
    scanner->address = setup.address;
    scanner->engine = std::make_unique<DeviceEngine>(setup.state);
    for (const Fault& fault : setup.faults) scanner->engine->AddFault(fault);
    scanner->engine->SetRefuseConnections(setup.refuse_connections);
    if (observer_) {
      scanner->engine->SetObserver(
          [observer = observer_, name = setup.address](const WireEntry& entry) {
            observer(name, entry);
          });
    }
    scanner->front_end =
        std::make_unique<TcpFrontEnd>(*scanner->engine, ip, scenario.port);
    if (!scanner->front_end->Start()) {
      error = "cannot listen on " + setup.address + ":" +
              std::to_string(scenario.port);
      Stop();
      return false;
    }
    if (setup.timeline) {
      UpdateTimelineOptions options = *setup.timeline;
      if (!setup.return_address.empty()) {
        options.on_return =
            [this, target = scanner.get(), index = scanners_.size(),
             to = setup.return_address] { Move(*target, index, to); };
      }
      scanner->timeline =
          std::make_unique<UpdateTimeline>(*scanner->engine, options);
    }
    scanners_.push_back(std::move(scanner));
  }
  return true;
}

void Fleet::Move(Scanner& scanner, std::size_t index,
                 const std::string& address) {
  std::uint8_t bytes[4];
  if (!link::ParseIpv4Address(address, bytes)) return;
  {
    std::lock_guard lock(scanner.front_end_mutex);
    scanner.front_end->Stop();
    // The old listener's port is kept, so only the address changes.
    const std::uint16_t port = scanner.front_end->port();
    scanner.front_end = std::make_unique<TcpFrontEnd>(
        *scanner.engine,
        platform::Ipv4Address{bytes[0], bytes[1], bytes[2], bytes[3]}, port);
    // A failed bind leaves a scanner that never comes back, as one whose
    // new address nobody can reach.
    scanner.front_end->Start();
  }
  if (move_observer_) move_observer_(index, address);
}

void Fleet::Stop() {
  for (auto& scanner : scanners_) {
    // The timeline is reset first, so no Move can run on its thread while the listener is stopped
    // and the scanners cleared.
    scanner->timeline.reset();
    std::lock_guard lock(scanner->front_end_mutex);
    scanner->front_end->Stop();
  }
  scanners_.clear();
}

std::string DescribeReceivedImages(Fleet& fleet) {
  std::ostringstream report;
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    const ScannerState state = fleet.engine(i).State();
    report << fleet.address(i) << " " << state.images.size();
    for (const ReceivedImage& image : state.images) {
      report << " " << image.length << " " << image.sha256;
    }
    report << "\n";
  }
  return report.str();
}

}  // namespace refloq::sim

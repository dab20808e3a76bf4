// scanner-sim: a fleet of simulated scanners on loopback.
//
//   scanner-sim                              one scanner on 127.0.0.2:5566
//   scanner-sim --count 5                    127.0.0.2 ... 127.0.0.6
//   scanner-sim --address 127.0.0.9 --fault 16/reply/close/10
//   scanner-sim --scenario fleet.json
//   scanner-sim --password secret --lockout 5
//   scanner-sim --count 3 --wsd --wsd-interface 10.200.1.1
//   scanner-sim --scenario fleet.json --expect-sha256 HEX
//   scanner-sim --count 3 --version-after-update 2.31
//
// Prints every block and data phase it receives; stops on SIGINT or
// SIGTERM, or with --stop-at-end-of-input when its standard input ends.  With
// --expect-sha256 each scanner then says whether the images it received have
// that SHA-256, and the exit code is 3 unless all did. REFLOQ_TIME_SCALE
// compresses its pauses like the tool's.
#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "link/device_connection.h"
#include "platform/clock.h"
#include "protocol/device_records.h"
#include "sim/fleet.h"
#include "sim/image_check.h"
#include "sim/scenario.h"
#include "sim/wsd_responder.h"

namespace {

using refloq::sim::Fault;
using refloq::sim::ScannerSetup;
using refloq::sim::Scenario;

// Written only by the signal handler and read by the polling loop in main; sig_atomic_t is the
// type a handler may set.
volatile std::sig_atomic_t g_stop = 0;
// Set when standard input has ended (--stop-at-end-of-input).
std::atomic<bool> g_input_ended{false};

// Only sets the flag; main does all the stopping after its loop sees it.
extern "C" void OnSignal(int) { g_stop = 1; }

// Reads standard input to its end, then asks the fleet to stop: the way a
// host that cannot send a signal (a Windows test program) ends the run.
void StopAtEndOfInput() {
  // Detached because fread blocks until input arrives or ends; main only watches g_input_ended and
  // never joins the thread.
  std::thread([] {
    char buffer[256];
    // fread returns 0 at end of input or on a read error, and either one ends the run.
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) {
    }
    g_input_ended = true;
  }).detach();
}

// With count 0 and no scenario, the addresses come from --address alone, or from the single
// --first address when none is given.
struct Options {
  std::vector<std::string> addresses;
  unsigned count = 0;
  std::string first = "127.0.0.2";
  std::uint16_t port = refloq::link::kScannerTcpPort;
  std::string scenario;
  std::vector<std::string> faults;
  std::optional<std::string> password;
  // 0 leaves the lockout as the state has it; the CLI check keeps any given value in 1 to 255.
  unsigned lockout_limit = 0;
  bool quiet = false;
  bool wsd = false;
  std::uint32_t wsd_delay_ms = 500;
  std::vector<std::string> wsd_interfaces;
  std::string expect_sha256;
  std::string version_after_update;
  bool stop_at_end_of_input = false;
};

// "MAJOR.MINOR" as inventory prints a version ("2.31", "2.05": the minor
// has at least two digits, so "2.5" is not taken for 2.50).
std::optional<std::uint32_t> ParseVersionText(const std::string& text) {
  const std::size_t dot = text.find('.');
  // Rejects text with no dot, nothing before the dot, or fewer than two characters after it: "2.5"
  // and ".31" fail, while "2.31" and "2.05" pass.
  if (dot == std::string::npos || dot == 0 || text.size() - dot - 1 < 2) {
    return std::nullopt;
  }
  unsigned long parts[2] = {0, 0};
  const std::string pieces[2] = {text.substr(0, dot), text.substr(dot + 1)};
  for (int i = 0; i < 2; ++i) {
    const std::string& piece = pieces[i];
    // At most five digits keeps stoul from overflowing; the 0xFFFF check then turns away values
    // such as 70000 that do not fit 16 bits.
    if (piece.empty() || piece.size() > 5 ||
        piece.find_first_not_of("0123456789") != std::string::npos) {
      return std::nullopt;
    }
    parts[i] = std::stoul(piece);
    if (parts[i] > 0xFFFF) return std::nullopt;
  }
  // "2.05" gives major 2 and minor 5, and "2.31" gives major 2 and minor 31, which MakeVersion
  // combines.
  return refloq::protocol::MakeVersion(static_cast<std::uint16_t>(parts[0]),
                                       static_cast<std::uint16_t>(parts[1]));
}

// Exit code when a scanner received no image or another one.
constexpr int kExitImageMismatch = 3;

// 64 hexadecimal characters, in lower case as the record writes them.
bool NormaliseSha256(std::string& text) {
  if (text.size() != 64) return false;
  for (char& c : text) {
    // Upper-case hex letters are lowered in place before the check, so a hash typed in either case
    // compares equal to the lower-case record.
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

// Each scanner's verdict on the images it received; true when all are
// intact.
bool ReportImages(refloq::sim::Fleet& fleet, const std::string& expected) {
  bool all_intact = true;
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    // Each scanner's state is copied, so the judgement runs on a snapshot with the engine's lock
    // released.
    const auto verdict = refloq::sim::JudgeReceivedImages(
        fleet.address(i), fleet.engine(i).State(), expected);
    std::printf("scanner-sim: %s\n", verdict.text.c_str());
    // Each scanner is judged and printed; one failure makes the result false without ending the
    // loop.
    all_intact = all_intact && verdict.intact;
  }
  std::fflush(stdout);
  return all_intact;
}

// The WS-Discovery responder for every scanner of the fleet, on the
// interfaces asked for (loopback when none is named).
bool StartResponder(const Options& options, refloq::sim::Fleet& fleet,
                    refloq::sim::WsdResponder& responder, std::string& error) {
  std::vector<refloq::platform::Ipv4Address> interfaces;
  for (const std::string& text : options.wsd_interfaces) {
    std::uint8_t bytes[4];
    if (!refloq::link::ParseIpv4Address(text, bytes)) {
      error = "--wsd-interface \"" + text + "\" is not an IPv4 address";
      return false;
    }
    interfaces.push_back({bytes[0], bytes[1], bytes[2], bytes[3]});
  }
  // With no --wsd-interface, the responder joins on loopback only.
  if (interfaces.empty())
    interfaces.push_back(refloq::platform::kLoopbackAddress);
  refloq::sim::WsdBehaviour behaviour;
  behaviour.max_delay_ms = options.wsd_delay_ms;
  for (std::size_t i = 0; i < fleet.size(); ++i) {
    refloq::sim::DeviceEngine* engine = &fleet.engine(i);
    // The uuid is read through the engine each time it is asked for; the engine lives as long as
    // the fleet keeps the scanner.
    responder.AddScanner({fleet.address(i),
                          [engine] { return engine->State().uuid_text; },
                          behaviour});
  }
  if (!responder.Start(interfaces)) {
    error = "cannot answer WS-Discovery on UDP port 3702";
    return false;
  }
  return true;
}

// The fleet the command line asks for.
bool BuildScenario(const Options& options, Scenario& scenario,
                   std::string& error) {
  // A scenario file replaces --address, --count, --first and --port entirely; the faults, version,
  // password and lockout below apply on top of either source.
  if (!options.scenario.empty()) {
    auto loaded = refloq::sim::LoadScenarioFile(options.scenario, error);
    if (!loaded) return false;
    scenario = std::move(*loaded);
  } else {
    scenario.port = options.port;
    std::vector<std::string> addresses = options.addresses;
    std::uint8_t first[4];
    if (!refloq::link::ParseIpv4Address(options.first, first)) {
      error = "--first \"" + options.first + "\" is not an IPv4 address";
      return false;
    }
    for (unsigned i = 0; i < options.count; ++i) {
      const unsigned last = first[3] + i;
      if (last > 254) {
        error = "--count runs past the end of the address block";
        return false;
      }
      addresses.push_back(
          std::to_string(first[0]) + "." + std::to_string(first[1]) + "." +
          std::to_string(first[2]) + "." + std::to_string(last));
    }
    // Without --address or --count there is one scanner, at --first.
    if (addresses.empty()) addresses.push_back(options.first);
    std::uint32_t n = 1;
    for (const std::string& address : addresses) {
      ScannerSetup setup;
      setup.address = address;
      // Scanners are numbered from 1 in address order, and each number is passed to
      // NumberedUuidText for that scanner's uuid.
      setup.state.uuid_text = refloq::sim::NumberedUuidText(n++);
      scenario.scanners.push_back(std::move(setup));
    }
  }
  for (const std::string& text : options.faults) {
    // One parsed fault is copied into every scanner, so each copy keeps its own count.
    const auto fault = refloq::sim::ParseFaultText(text, error);
    if (!fault) return false;
    for (ScannerSetup& setup : scenario.scanners) {
      setup.faults.push_back(*fault);
    }
  }
  std::optional<std::uint32_t> version_after;
  if (!options.version_after_update.empty()) {
    version_after = ParseVersionText(options.version_after_update);
    if (!version_after) {
      error = "--version-after-update \"" + options.version_after_update +
              "\" is not a version such as 2.31";
      return false;
    }
  }
  for (ScannerSetup& setup : scenario.scanners) {
    if (version_after) {
      // The new version appears as the scanner returns from its restart:
      // a scanner without a timeline of its own gets the default one.
      if (!setup.timeline) setup.timeline.emplace();
      // A timeline from the scenario file keeps its other settings; only the version after the
      // update is set here.
      setup.timeline->version_after_update = version_after;
    }
    if (options.password) setup.state.login.password = options.password;
    if (options.lockout_limit > 0) {
      // Lockout is switched on and its limit set together; the Range check on --lockout keeps the
      // cast to 8 bits from losing anything.
      setup.state.status_ext.bLoginLockout = 1;
      setup.state.status_ext.bLoginAttemptLimit =
          static_cast<std::uint8_t>(options.lockout_limit);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The time scale is set before anything else, so every later pause and timeout uses it.
  if (!refloq::platform::Clock::SetScaleFromEnvironment()) {
    std::cerr << refloq::platform::kTimeScaleRefusedText << '\n';
    return 2;
  }

  Options options;
  CLI::App app{"Simulated QLM-8800Z scanners on TCP (command port 5566)",
               "scanner-sim"};
  app.add_option("--address", options.addresses,
                 "A scanner at this address (repeatable)");
  app.add_option("--count", options.count,
                 "Scanners on consecutive addresses from --first")
      ->check(CLI::Range(1u, 253u));
  app.add_option("--first", options.first,
                 "First address for --count (default 127.0.0.2)");
  app.add_option("--port", options.port, "TCP port (default 5566)");
  app.add_option("--scenario", options.scenario,
                 "JSON file describing the fleet (see sim/README.md)")
      ->check(CLI::ExistingFile);
  app.add_option("--fault", options.faults,
                 "COMMAND/PHASE/ACTION[/NUMBER] for every scanner, e.g. "
                 "16/reply/close/10, any/data-out/stall/5000");
  app.add_option("--password", options.password,
                 "Login password of every scanner (none: any answer passes)");
  app.add_option("--lockout", options.lockout_limit,
                 "Lock the login of every scanner after this many failures")
      ->check(CLI::Range(1u, 255u));
  app.add_flag("--quiet", options.quiet, "Do not print what arrives");
  app.add_flag("--wsd", options.wsd,
               "Also answer WS-Discovery Probes (UDP 3702) for every scanner");
  app.add_option("--wsd-delay", options.wsd_delay_ms,
                 "Longest random delay of an answer in ms (default 500)");
  app.add_option("--wsd-interface", options.wsd_interfaces,
                 "Join the multicast group on this local address "
                 "(repeatable; default loopback only)");
  app.add_option("--expect-sha256", options.expect_sha256,
                 "On stopping, check every scanner's images against this "
                 "SHA-256 (exit code 3 unless each received it intact)");
  app.add_option("--version-after-update", options.version_after_update,
                 "Every scanner goes through an update when it receives an "
                 "image and reports this firmware version (e.g. 2.31) after "
                 "its restart");
  app.add_flag("--stop-at-end-of-input", options.stop_at_end_of_input,
               "Also stop when standard input ends");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help or the parse error and returns the exit code CLI11 gives it.
    return app.exit(e);
  }
  if (!options.expect_sha256.empty() &&
      !NormaliseSha256(options.expect_sha256)) {
    std::fprintf(stderr,
                 "scanner-sim: --expect-sha256 needs 64 hexadecimal "
                 "characters\n");
    return 2;
  }

  Scenario scenario;
  std::string error;
  if (!BuildScenario(options, scenario, error)) {
    std::fprintf(stderr, "scanner-sim: %s\n", error.c_str());
    return 2;
  }

  // Guards stdout, so observer lines from several connection threads and the startup and image
  // reports never interleave.
  std::mutex print_mutex;
  refloq::sim::Fleet fleet;
  if (!options.quiet) {
    fleet.SetObserver([&print_mutex](const std::string& address,
                                     const refloq::sim::WireEntry& entry) {
      const std::string line = refloq::sim::DescribeWireEntry(entry);
      std::lock_guard lock(print_mutex);
      std::printf("%s %s\n", address.c_str(), line.c_str());
      std::fflush(stdout);
    });
  }
  // Failing to start serving exits 1, while a bad command line or scenario exits 2.
  if (!fleet.Start(scenario, error)) {
    std::fprintf(stderr, "scanner-sim: %s\n", error.c_str());
    return 1;
  }
  refloq::sim::WsdResponder responder;
  if (options.wsd && !StartResponder(options, fleet, responder, error)) {
    fleet.Stop();
    std::fprintf(stderr, "scanner-sim: %s\n", error.c_str());
    return 1;
  }

  {
    // Printed under print_mutex, since connections may already arrive and the observer may be
    // printing.
    std::lock_guard lock(print_mutex);
    for (std::size_t i = 0; i < fleet.size(); ++i) {
      const auto state = fleet.engine(i).State();
      std::printf("scanner-sim: %s:%u uuid %s\n", fleet.address(i).c_str(),
                  static_cast<unsigned>(fleet.port(i)),
                  state.uuid_text.c_str());
    }
    std::printf("scanner-sim: ready (time scale %g)\n",
                refloq::platform::Clock::Scale());
    std::fflush(stdout);
  }

  // The handlers are installed only after the ready lines, so a signal that comes earlier gets the
  // default action.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  if (options.stop_at_end_of_input) StopAtEndOfInput();
  while (!g_stop && !g_input_ended) {
    // Both flags are polled every 50 ms, since neither the signal handler nor the input thread
    // wakes this loop.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  // The responder stops first, so no discovery answers go out for scanners that are stopping.
  responder.Stop();
  bool intact = true;
  {
    std::lock_guard lock(print_mutex);
    if (!options.expect_sha256.empty()) {
      // Images are judged before fleet.Stop clears the scanners and their engines.
      intact = ReportImages(fleet, options.expect_sha256);
    }
  }
  fleet.Stop();
  std::printf("scanner-sim: stopped\n");
  // Exit 3 only when --expect-sha256 was given and some scanner did not receive an intact image.
  return intact ? 0 : kExitImageMismatch;
}

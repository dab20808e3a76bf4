/*
 * Runs scanner-sim for the end-to-end window check. The constructor writes a one-scanner scenario
 * file named after the address, then starts the simulator with a pipe as its input and its output
 * in a file beside the scenario. WaitReady polls that output for the ready line. Stop closes the
 * pipe, which lets a simulator started with --stop-at-end-of-input end, and then waits for its
 * exit code.
 */
#include "tests/win32_window/simulator.h"

#include <cstdlib>

#include "tests/win32_window/check_paths.h"
#include "tests/win32_window/remote_window.h"
#include "tests/win32_window/window_driver.h"

namespace refloq::win32::testing {

// The first space-separated entry of REFLOQ_NETNS_ADDRESSES: "a b" gives "a", and an unset
// variable gives "".
std::string LocalAddress() {
  const char* addresses = std::getenv("REFLOQ_NETNS_ADDRESSES");
  const std::string all = addresses != nullptr ? addresses : "";
  return all.substr(0, all.find(' '));
}

Simulator::Simulator(const std::string& address, const std::string& sha256,
                     bool wsd) {
  const std::string base = Paths().work + "\\scanner-" + address;
  WriteFileText(base + ".json",
                "{ \"scanners\": [ { \"address\": \"" + address +
                    "\", \"downgrade_permission\": 1, \"login\": { "
                    "\"password\": \"" +
                    kScannerPassword + "\" }, \"timeline\": {} } ] }");
  std::string arguments = "--scenario \"" + base + ".json\" --expect-sha256 " +
                          sha256 + " --stop-at-end-of-input";
  if (wsd) {
    arguments += " --wsd --wsd-interface " + LocalAddress() + " --wsd-delay 50";
  }
  started_ =
      process_.Start(Paths().scanner_sim, arguments, base + ".txt", true);
}

bool Simulator::WaitReady() {
  return started_ &&
         WaitFor(
             [&] {
               // Output() rereads the whole file on each 20 ms poll, for at most kStepMs.
               return Output().find("scanner-sim: ready") != std::string::npos;
             },
             kStepMs);
}

std::optional<DWORD> Simulator::Stop() {
  process_.CloseInput();
  return process_.WaitForExit(kStepMs);
}

}  // namespace refloq::win32::testing

#pragma once
// One scanner-sim scanner for the window check, started in the work folder
// with a login password and an update timeline, optionally answering
// WS-Discovery on the namespace's local address.  Stop() ends it by
// closing its standard input; its exit code says whether every image it
// received had the expected SHA-256.
#include <windows.h>

#include <optional>
#include <string>

#include "tests/win32_window/child_process.h"

namespace refloq::win32::testing {

inline constexpr char kScannerPassword[] = "window-check";

class Simulator {
 public:
  Simulator(const std::string& address, const std::string& sha256, bool wsd);

  // Waits for "scanner-sim: ready".
  bool WaitReady();
  std::optional<DWORD> Stop();
  std::string Output() const { return process_.Output(); }

 private:
  ChildProcess process_;
  bool started_ = false;
};

// The address a search probes from: the namespace's first veth end.
std::string LocalAddress();

}  // namespace refloq::win32::testing

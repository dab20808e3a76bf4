// Benchmark, not a test: how long one LoginToDevice takes against a
// simulated scanner on loopback, accepted and rejected, and how much of it
// is the key derivation (PBKDF2-HMAC-SHA256, 10000 iterations).
//   refloq_login_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "link/device_connection.h"
#include "platform/console.h"
#include "platform/socket.h"
#include "protocol/login_salted_text.h"
#include "protocol/login_to_device.h"
#include "sim/device_engine.h"
#include "sim/tcp_front_end.h"

namespace {

using Clock = std::chrono::steady_clock;
using refloq::protocol::LoginPassword;

// Average milliseconds per round since start; rounds is always at least 1 here, so the division
// never divides by zero.
double MsSince(Clock::time_point start, int rounds) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start)
             .count() /
         rounds;
}

}  // namespace

int main(int argc, char** argv) {
  // Without an argument there are 20 rounds; a non-numeric, zero or negative argument gives atoi a
  // value below 1, which max lifts to 1.
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  refloq::sim::DeviceEngine engine;
  engine.UpdateState(
      [](refloq::sim::ScannerState& s) { s.login.password = "secret"; });
  // Port 0 lets the system pick a free loopback port, which tcp.port() reads back.
  refloq::sim::TcpFrontEnd tcp(engine, refloq::platform::kLoopbackAddress, 0);
  if (!tcp.Start()) {
    std::fprintf(stderr, "cannot listen on loopback\n");
    return 1;
  }
  // For the rest of main, the tool's scanner connections go to the simulated scanner's chosen
  // port.
  const refloq::link::ScopedScannerTcpPort tcp_port(tcp.port());
  // Discards console text, so the rejected logins' messages do not mix with the timing lines.
  const refloq::platform::ScopedConsoleCapture quiet([](std::string_view) {});

  const LoginPassword right("secret");
  const LoginPassword wrong("wrong");
  const std::vector<std::uint8_t> plain(64, 'c');

  auto start = Clock::now();
  // Times EncryptSaltedText alone over the 64 bytes, so its share of each login can be compared
  // with the full logins below.
  for (int i = 0; i < rounds; ++i) {
    (void)refloq::protocol::EncryptSaltedText(plain, right);
  }
  const double derive_ms = MsSince(start, rounds);

  start = Clock::now();
  for (int i = 0; i < rounds; ++i) {
    // A fresh context per round, so no round carries login state from the one before.
    refloq::protocol::LoginContext context;
    if (refloq::protocol::LoginToDevice(context, "127.0.0.1", right) !=
        refloq::protocol::LoginOutcome::kOk) {
      std::fprintf(stderr, "login refused\n");
      return 1;
    }
  }
  const double accepted_ms = MsSince(start, rounds);

  start = Clock::now();
  // Rejected logins are timed whatever their outcome; only the accepted loop stops on a wrong
  // result.
  for (int i = 0; i < rounds; ++i) {
    refloq::protocol::LoginContext context;
    (void)refloq::protocol::LoginToDevice(context, "127.0.0.1", wrong);
  }
  const double rejected_ms = MsSince(start, rounds);

  tcp.Stop();
  std::printf("rounds %d\n", rounds);
  std::printf("one salted text (key derivation + AES): %.1f ms\n", derive_ms);
  std::printf("accepted login (5 connections):  %.1f ms\n", accepted_ms);
  std::printf("rejected login (7 connections):  %.1f ms\n", rejected_ms);
  return 0;
}

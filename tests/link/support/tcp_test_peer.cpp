/*
 * Runs the scripted peer. The constructor starts the sockets library, listens on a free port and
 * starts Run on its own thread; Run waits for one connection, plays the steps in order, then shuts
 * down and closes its end. Every wait polls in short slices against stopping_ and a real-time
 * deadline, so the destructor, which sets stopping_ before joining, ends any step still waiting.
 * received_ and accepted_ are guarded by mutex_ because the test reads them while the thread runs.
 */
#include "tests/link/support/tcp_test_peer.h"

#include <chrono>

#include "platform/clock.h"

namespace refloq::link::testing {
namespace {

// Every wait of the peer ends after this much real time, so a failing test
// never leaves the peer hanging; it looks at its stop flag this often.
constexpr auto kPeerPatience = std::chrono::seconds(5);
constexpr std::uint32_t kPollRealMs = 10;

}  // namespace

PeerStep Receive(std::size_t count) {
  return {PeerStep::Kind::kReceive, {}, count};
}
PeerStep Send(std::vector<std::uint8_t> bytes) {
  return {PeerStep::Kind::kSend, std::move(bytes), 0};
}
PeerStep Close() { return {PeerStep::Kind::kClose, {}, 0}; }
PeerStep AwaitClose() { return {PeerStep::Kind::kAwaitClose, {}, 0}; }
PeerStep Stall() { return {PeerStep::Kind::kStall, {}, 0}; }
PeerStep Trickle(std::vector<std::uint8_t> bytes, std::size_t interval_ms) {
  return {PeerStep::Kind::kTrickle, std::move(bytes), interval_ms};
}

// Platform calls take scaled milliseconds; at scale 1000, 10 real ms become 10000, so each poll
// still spans 10 real ms.
std::uint32_t RealMs(std::uint32_t ms) {
  return static_cast<std::uint32_t>(ms * platform::Clock::Scale());
}

TcpTestPeer::TcpTestPeer(std::vector<PeerStep> script,
                         platform::Ipv4Address address) {
  // On failure port_ stays 0, so listening() reports false.
  if (!platform::StartSockets()) return;  // no listener: the test fails
  // Port 0 lets the system pick a free port, read back just below.
  listener_ = platform::ListenTcp(address, 0, 4);
  if (listener_ == platform::kInvalidSocket) return;
  port_ = platform::LocalPort(listener_);
  thread_ = std::thread(
      [this, script = std::move(script)]() mutable { Run(std::move(script)); });
}

TcpTestPeer::~TcpTestPeer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  // The listener is closed only after the join, when Run can no longer be using it.
  platform::CloseSocket(listener_);
  platform::StopSockets();
}

std::vector<std::uint8_t> TcpTestPeer::ReceivedSoFar() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

std::vector<std::uint8_t> TcpTestPeer::Finish() {
  // Unlike the destructor, no stop is requested, so this waits for the script to end by itself or
  // to run out of patience.
  if (thread_.joinable()) thread_.join();
  const std::lock_guard<std::mutex> lock(mutex_);
  return received_;
}

int TcpTestPeer::accepted() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return accepted_;
}

// Waits until `socket` is readable, the peer is told to stop, or its
// patience runs out.
bool TcpTestPeer::WaitForData(platform::SocketHandle socket) {
  // steady_clock measures real time, unaffected by the platform clock's scale.
  const auto give_up = std::chrono::steady_clock::now() + kPeerPatience;
  while (!stopping_ && std::chrono::steady_clock::now() < give_up) {
    if (platform::WaitReadable(socket, RealMs(kPollRealMs))) return true;
  }
  return false;
}

void TcpTestPeer::Run(std::vector<PeerStep> script) {
  // With no connection within the patience, Run returns without accepting.
  if (!WaitForData(listener_)) return;
  const platform::SocketHandle peer = platform::AcceptTcp(listener_, 0);
  if (peer == platform::kInvalidSocket) return;
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    ++accepted_;
  }
  // Best effort: it only bounds a send to a link that stopped reading.
  (void)platform::SetSendTimeout(peer, RealMs(5000));
  std::uint8_t buffer[4096];
  for (const PeerStep& step : script) {
    // kClose ends the script; the shutdown and close after the loop do the closing.
    if (step.kind == PeerStep::Kind::kClose) break;
    if (step.kind == PeerStep::Kind::kStall) {
      const auto give_up = std::chrono::steady_clock::now() + kPeerPatience;
      // A stall only sleeps, reading nothing, until a stop is requested or the patience runs out.
      while (!stopping_ && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollRealMs));
      }
      continue;
    }
    if (step.kind == PeerStep::Kind::kTrickle) {
      for (const std::uint8_t byte : step.bytes) {
        // Trickling stops at a stop request or at the first failed send.
        if (stopping_ || platform::Send(peer, &byte, 1) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(step.count));
      }
      continue;
    }
    if (step.kind == PeerStep::Kind::kSend) {
      std::size_t sent = 0;
      while (sent < step.bytes.size()) {
        const std::int64_t count = platform::Send(
            peer, step.bytes.data() + sent, step.bytes.size() - sent);
        // A failed send abandons the rest of this step's bytes but not the script.
        if (count <= 0) break;
        sent += static_cast<std::size_t>(count);
      }
      continue;
    }
    // Receive `count` bytes, or everything until the link closes.
    const bool until_close = step.kind == PeerStep::Kind::kAwaitClose;
    std::size_t left = step.count;
    bool open = true;
    // A false WaitForData, from a stop request or lost patience, leaves open false and ends the
    // script.
    while ((until_close || left > 0) && (open = WaitForData(peer))) {
      const std::size_t ask =
          until_close || left > sizeof buffer ? sizeof buffer : left;
      const std::int64_t got = platform::Receive(peer, buffer, ask);
      // Zero means the link closed its end; a negative value is an error; both end the script.
      if (got <= 0) {
        open = false;
        break;
      }
      const std::lock_guard<std::mutex> lock(mutex_);
      received_.insert(received_.end(), buffer, buffer + got);
      // Under AwaitClose left is never reduced, so only a close or a failed wait ends the loop.
      left -= until_close ? 0 : static_cast<std::size_t>(got);
    }
    if (!open) break;
  }
  // Both directions are shut before the close, so the link sees an orderly end.
  platform::ShutdownBoth(peer);
  platform::CloseSocket(peer);
}

}  // namespace refloq::link::testing

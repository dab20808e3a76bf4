#pragma once
// A peer that floods every probe it hears with ProbeMatches: once a probe
// arrives, it sends all the given answers to the probe's port, back to
// back, and again after each pause, until it is stopped, following each
// newer probe.  Runs
// only inside a private network namespace.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "discovery/local_address_list.h"
#include "discovery/probe_exchange.h"
#include "platform/clock.h"
#include "platform/socket.h"
#include "sim/wsd_messages.h"

namespace refloq::discovery::testing {

// Waits until `condition` holds, at most 60 s on the clock; its last
// answer.
template <typename Condition>
bool WaitFor(const Condition& condition) {
  const std::uint32_t start = platform::Clock::TickCount();
  while (!condition()) {
    if (platform::Clock::HasPassed(start, 60000)) return false;
    platform::Clock::Sleep(10);
  }
  return true;
}

class ProbeFlood {
 public:
  // `answers` without relates_to: each is sent as an answer to the latest
  // probe.
  ProbeFlood(std::vector<sim::ProbeMatchFields> answers, std::uint32_t pause_ms)
      : answers_(std::move(answers)), pause_ms_(pause_ms) {
    socket_ = platform::CreateUdpSocket();
    EXPECT_TRUE(platform::SetReuseAddress(socket_, true));
    EXPECT_TRUE(
        platform::BindSocket(socket_, platform::kAnyAddress, kDiscoveryPort));
    for (const auto& local : ListLocalAddresses()) {
      EXPECT_TRUE(
          platform::JoinMulticastGroup(socket_, kDiscoveryGroup, local));
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~ProbeFlood() { Stop(); }
  ProbeFlood(const ProbeFlood&) = delete;
  ProbeFlood& operator=(const ProbeFlood&) = delete;

  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (socket_ != platform::kInvalidSocket) platform::CloseSocket(socket_);
    socket_ = platform::kInvalidSocket;
  }
  // Datagrams sent so far.
  int Sent() const { return sent_; }
  // Probes heard so far.
  int Probes() const { return probes_; }

 private:
  struct Target {
    platform::Ipv4Address to{};
    std::uint16_t port = 0;
    std::string message_id;
  };

  void Run() {
    std::vector<std::uint8_t> buffer(4096);
    std::optional<Target> target;
    while (!stop_) {
      const auto datagram = platform::ReceiveFrom(
          socket_, buffer.data(), buffer.size(), target ? 1 : pause_ms_);
      if (datagram.count > 0) {
        const std::string_view text(reinterpret_cast<char*>(buffer.data()),
                                    static_cast<std::size_t>(datagram.count));
        if (auto id = sim::ProbeMessageId(text)) {
          target = Target{datagram.from, datagram.from_port, *id};
          ++probes_;
        }
      }
      if (!target) continue;
      for (sim::ProbeMatchFields fields : answers_) {
        fields.relates_to = target->message_id;
        const std::string payload = sim::BuildProbeMatch(fields);
        platform::SendTo(socket_,
                         reinterpret_cast<const std::uint8_t*>(payload.data()),
                         payload.size(), target->to, target->port);
        ++sent_;
      }
      platform::Clock::Sleep(pause_ms_);
    }
  }

  const std::vector<sim::ProbeMatchFields> answers_;
  const std::uint32_t pause_ms_;
  platform::SocketHandle socket_ = platform::kInvalidSocket;
  std::atomic<bool> stop_{false};
  std::atomic<int> sent_{0};
  std::atomic<int> probes_{0};
  std::thread thread_;
};

}  // namespace refloq::discovery::testing

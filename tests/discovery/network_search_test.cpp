// The multicast search against simulated scanners, inside a private network
// namespace with one local address (10.200.1.1).
#include "discovery/network_search.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "discovery/probe_exchange.h"
#include "discovery/probe_port.h"
#include "discovery/probe_template.h"
#include "discovery/search_answers.h"
#include "platform/clock.h"
#include "platform/resources.h"
#include "platform/socket.h"
#include "protocol/command_catalogue.h"
#include "protocol/device_status.h"
#include "sim/fault.h"
#include "sim/scanner_state.h"
#include "tests/discovery/support/probe_flood.h"
#include "tests/discovery/support/search_recorder.h"
#include "tests/discovery/support/sim_fleet.h"
#include "tests/discovery/support/time_scale.h"
#include "texts/string_ids.h"

namespace refloq::discovery {
namespace {

using testing::kFindScale;
using testing::kMissScale;
using testing::ProbeFlood;
using testing::Prompt;
using testing::ScopedTimeScale;
using testing::SearchRecorder;
using testing::SimFleet;
using testing::SortedAddresses;

constexpr platform::Ipv4Address kLocal = {10, 200, 1, 1};

// GET_DEVICE_STATUS blocks a scanner received.
int StatusQueries(SimFleet& fleet, std::size_t i) {
  return fleet.BlocksReceived(i, protocol::GET_DEVICE_STATUS);
}

TEST(NetworkSearchTest, ProbeIsTheTemplateWithItsMessageIdFromAProbePort) {
  ScopedTimeScale scale(kFindScale);
  ASSERT_TRUE(platform::StartSockets());
  const platform::SocketHandle listener = platform::CreateUdpSocket();
  ASSERT_TRUE(platform::SetReuseAddress(listener, true));
  ASSERT_TRUE(platform::BindSocket(listener, platform::kAnyAddress, 3702));
  ASSERT_TRUE(platform::JoinMulticastGroup(listener, kDiscoveryGroup, kLocal));

  const std::string id = "0123ABCD-4567-89EF-0123-456789ABCDEF";
  ProbeSocket socket;
  ASSERT_TRUE(SendProbe(id, kLocal, socket));
  EXPECT_TRUE(socket.listening);

  std::vector<std::uint8_t> buffer(4096);
  const auto datagram =
      platform::ReceiveFrom(listener, buffer.data(), buffer.size(), 2000);
  platform::CloseSocket(listener);
  platform::StopSockets();
  ASSERT_EQ(datagram.count, 548);
  buffer.resize(548);
  EXPECT_EQ(buffer, *FillProbe(StoredProbeTemplate(), id));
  EXPECT_EQ(datagram.from, kLocal);
  EXPECT_EQ(datagram.from_port, socket.port);
  EXPECT_GE(datagram.from_port, kFirstProbePort);
  EXPECT_LT(datagram.from_port, kFirstProbePort + kProbePortCount);
}

TEST(NetworkSearchTest, MissingTemplateEndsTheSearchWithItsCause) {
  ScopedTimeScale scale(kFindScale);
  SimFleet fleet(1, Prompt());
  const platform::ScopedBinaryResource missing(
      platform::kProbeTemplateResourceId, {});
  SearchRecorder recorder;
  const auto searched = SearchNetworkDevices(recorder.Listener());
  ASSERT_FALSE(searched);
  EXPECT_EQ(searched.cause(), SearchCause::kNoProbeTemplate);
  EXPECT_TRUE(recorder.Found().empty());
  EXPECT_TRUE(fleet.responder.Probes().empty());
}

// Scanner answers that are found: each case sets the behaviour of the
// fleet's scanners and expects the addresses found.
TEST(NetworkSearchTest, FindsTheScannersThatAnswer) {
  struct Case {
    const char* name;
    std::vector<sim::WsdBehaviour> scanners;
    std::vector<std::string> found;
  };
  sim::WsdBehaviour lower_case = Prompt();
  lower_case.model = "qlm-8800z";
  sim::WsdBehaviour late = Prompt();
  late.fixed_delay_ms = 350;
  sim::WsdBehaviour garbage_first = Prompt();
  garbage_first.malformed_before = true;
  garbage_first.oversized_before = true;
  sim::WsdBehaviour other_model = Prompt();
  other_model.model = "QLM-8800";
  sim::WsdBehaviour other_probe = Prompt();
  other_probe.other_message_id = true;
  sim::WsdBehaviour default_delay;  // up to 500 ms
  const Case cases[] = {
      {"one scanner", {Prompt()}, {"127.0.0.2"}},
      {"model in lower case", {lower_case}, {"127.0.0.2"}},
      {"one answers 350 ms after the other",
       {Prompt(), late},
       {"127.0.0.2", "127.0.0.3"}},
      {"malformed and oversized datagrams first",
       {garbage_first},
       {"127.0.0.2"}},
      {"another model beside ours", {other_model, Prompt()}, {"127.0.0.3"}},
      {"another probe's answer beside ours",
       {other_probe, Prompt()},
       {"127.0.0.3"}},
      {"five with the default delays",
       {default_delay, default_delay, default_delay, default_delay,
        default_delay},
       {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"}},
  };
  ScopedTimeScale scale(kFindScale);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimFleet fleet(static_cast<int>(c.scanners.size()), Prompt());
    for (std::size_t i = 0; i < c.scanners.size(); ++i) {
      fleet.SetBehaviour(i, c.scanners[i]);
    }
    SearchRecorder recorder;
    const auto searched = SearchNetworkDevices(recorder.Listener());
    ASSERT_TRUE(searched);
    EXPECT_EQ(SortedAddresses(searched->found), c.found);
    EXPECT_EQ(recorder.Found(), searched->found) << "each reported as found";
    for (const FoundScanner& scanner : searched->found) {
      EXPECT_EQ(scanner.status_text_id, texts::kTextReady);
    }
    EXPECT_EQ(searched->unanswered, 0);
    // Found in the first cycle: one probe for the one local address.
    EXPECT_EQ(fleet.responder.Probes().size(), 1u);
  }
}

TEST(NetworkSearchTest, AnswersThatDoNotCountLeaveFifteenCycles) {
  sim::WsdBehaviour other_model = Prompt();
  other_model.model = "QLM-8800ZX";
  sim::WsdBehaviour other_probe = Prompt();
  other_probe.other_message_id = true;
  sim::WsdBehaviour silent = Prompt();
  silent.silent = true;
  ScopedTimeScale scale(kMissScale);
  for (const auto& behaviour : {other_model, other_probe, silent}) {
    SimFleet fleet(1, behaviour);
    SearchRecorder recorder;
    const auto searched = SearchNetworkDevices(recorder.Listener());
    ASSERT_FALSE(searched);
    EXPECT_EQ(searched.cause(), SearchCause::kNothingFound);
    EXPECT_TRUE(recorder.Found().empty());
    // The responder may still be reading the last probes.
    EXPECT_TRUE(testing::WaitFor(
        [&] { return fleet.responder.Probes().size() >= 15u; }));
    const auto probes = fleet.responder.Probes();
    ASSERT_EQ(probes.size(), 15u);
    // One MessageID serves every cycle on one address.
    for (const auto& probe : probes) {
      EXPECT_EQ(probe.message_id, probes.front().message_id);
    }
  }
}

TEST(NetworkSearchTest, TwoAnswersFromOneScannerGiveOneQueryAndOneFind) {
  ScopedTimeScale scale(kFindScale);
  sim::WsdBehaviour twice = Prompt();
  twice.copies = 2;
  SimFleet fleet(1, twice);
  SearchRecorder recorder;
  const auto searched = SearchNetworkDevices(recorder.Listener());
  ASSERT_TRUE(searched);
  EXPECT_EQ(SortedAddresses(searched->found),
            std::vector<std::string>{"127.0.0.2"});
  EXPECT_EQ(StatusQueries(fleet, 0), 1);
}

// 200 scanners answer one probe within its half second, and each answers
// its status query only after a pause: every one is found, by one probe.
TEST(NetworkSearchTest, FindsEveryScannerOfAFleetOf200) {
  constexpr int kFleet = 200;
  // 200 answers within the first half second of the cycle, on a loaded
  // machine: a gentle scale, and none under Wine, where the responder's
  // sends are slow enough to leave 300 ms gaps at any compression.
#ifdef _WIN32
  ScopedTimeScale scale(1);
#else
  ScopedTimeScale scale(2);
#endif
  SimFleet fleet(kFleet, sim::WsdBehaviour{});
  sim::Fault slow_status;
  slow_status.command = protocol::GET_DEVICE_STATUS;
  slow_status.action = sim::FaultAction::kStall;
  slow_status.stall_ms = 20;
  std::vector<std::string> expected;
  for (std::size_t i = 0; i < kFleet; ++i) {
    fleet[i].engine->AddFault(slow_status);
    expected.push_back(fleet[i].address);
  }
  std::ranges::sort(expected);
  SearchRecorder recorder;
  const auto searched = SearchNetworkDevices(recorder.Listener());
  ASSERT_TRUE(searched) << SearchCauseName(searched.cause()) << ", "
                        << fleet.responder.Probes().size() << " probes";
  EXPECT_EQ(searched->unanswered, 0);
  EXPECT_EQ(searched->found.size(), expected.size());
  EXPECT_EQ(SortedAddresses(searched->found), expected);
  EXPECT_EQ(fleet.responder.Probes().size(), 1u);
}

// Answers that keep coming, naming the model at one scanner that answers
// and one that refuses, neither hold the search open nor make it ask an
// address twice.
TEST(NetworkSearchTest, AStreamOfAnswersAsksEachAddressOnceAndEnds) {
  ScopedTimeScale scale(kFindScale);
  sim::WsdBehaviour silent = Prompt();
  silent.silent = true;
  SimFleet fleet(2, silent);
  fleet.Refuse(1);
  std::vector<sim::ProbeMatchFields> answers;
  for (const auto& address : {"127.0.0.2", "127.0.0.3", "127.000.0.2"}) {
    answers.push_back({"", "0", "1234", address, "QLM-8800Z"});
  }
  ProbeFlood flood(answers, 10);
  SearchRecorder recorder;
  const auto searched = SearchNetworkDevices(recorder.Listener());
  const int sent_at_end = flood.Sent();
  ASSERT_TRUE(searched);
  ASSERT_EQ(searched->found.size(), 1u);
  EXPECT_EQ(searched->found[0].address.ipv4(),
            (platform::Ipv4Address{127, 0, 0, 2}));
  EXPECT_EQ(searched->unanswered, 1);
  EXPECT_EQ(StatusQueries(fleet, 0), 1);
  EXPECT_TRUE(testing::WaitFor([&] { return flood.Sent() > sent_at_end; }))
      << "the stream outlasted the search";
}

TEST(NetworkSearchTest, AddressTheCallerKnowsIsNotAsked) {
  ScopedTimeScale scale(kFindScale);
  SimFleet fleet(1, Prompt());
  SearchRecorder recorder({"127.0.0.2"});
  const auto searched = SearchNetworkDevices(recorder.Listener());
  ASSERT_FALSE(searched);
  EXPECT_EQ(searched.cause(), SearchCause::kNothingFound);
  EXPECT_TRUE(recorder.Found().empty());
  // It still counted as found: one cycle only.
  EXPECT_EQ(fleet.responder.Probes().size(), 1u);
  EXPECT_TRUE(fleet[0].engine->Record().empty());
}

// Scanners that answer the probe but not as they should are counted, and
// the search goes on to the others.
TEST(NetworkSearchTest, ScannersThatFailTheirQueryAreCounted) {
  struct Case {
    const char* name;
    std::function<void(SimFleet&)> first;
  };
  const Case cases[] = {
      {"refuses TCP", [](SimFleet& fleet) { fleet.Refuse(0); }},
      {"answers with an error",
       [](SimFleet& fleet) {
         fleet[0].engine->UpdateState(
             [](sim::ScannerState& state) { state.status.dwLastErr = 1; });
       }},
  };
  ScopedTimeScale scale(kFindScale);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimFleet fleet(3, Prompt());
    c.first(fleet);
    // A busy scanner is found: wFWInfo is not examined.
    fleet[2].engine->UpdateState([](sim::ScannerState& state) {
      state.status.wFWInfo = protocol::SCANNER_STATUS_BUSY;
    });
    SearchRecorder recorder;
    const auto searched = SearchNetworkDevices(recorder.Listener());
    ASSERT_TRUE(searched);
    EXPECT_EQ(SortedAddresses(searched->found),
              (std::vector<std::string>{"127.0.0.3", "127.0.0.4"}));
    EXPECT_EQ(searched->unanswered, 1);
  }
}

}  // namespace
}  // namespace refloq::discovery

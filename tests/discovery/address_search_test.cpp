// Search by IP address against simulated scanners on 127.0.0.2:5566.
#include "discovery/address_search.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "protocol/device_status.h"
#include "sim/fault.h"
#include "tests/discovery/support/sim_fleet.h"
#include "tests/discovery/support/time_scale.h"
#include "texts/string_ids.h"

namespace refloq::discovery {
namespace {

using testing::Prompt;
using testing::SimFleet;

// No address is claimed as already known, so every search goes on to ask the scanner itself.
constexpr auto kNothingKnown = [](const link::DeviceAddress&) { return false; };

TEST(AddressSearchTest, OutcomeFollowsTheScannersAnswer) {
  struct Case {
    const char* name;
    std::function<void(SimFleet&)> scanner;
    std::optional<AddressSearchCause> cause;  // none: found "Ready"
  };
  // state turns a change to a ScannerState into a setup that applies it to scanner 0's engine.
  const auto state = [](auto change) {
    return [change](SimFleet& fleet) { fleet[0].engine->UpdateState(change); };
  };
  const Case cases[] = {
      {"ready", [](SimFleet&) {}, std::nullopt},
      {"busy", state([](sim::ScannerState& s) { s.status.wFWInfo = 4; }),
       AddressSearchCause::kBusy},
      {"updating", state([](sim::ScannerState& s) { s.status.wFWInfo = 7; }),
       AddressSearchCause::kBusy},
      {"an error code",
       state([](sim::ScannerState& s) { s.status.dwLastErr = 0x7001; }),
       AddressSearchCause::kDeviceError},
      {"refuses the connection", [](SimFleet& fleet) { fleet.Refuse(0); },
       AddressSearchCause::kNoAnswer},
      {"silent",
       [](SimFleet& fleet) {
         sim::Fault silent;
         silent.action = sim::FaultAction::kSilent;
         fleet[0].engine->AddFault(silent);
       },
       AddressSearchCause::kNoAnswer},
  };
  testing::ScopedTimeScale scale(testing::kMissScale);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimFleet fleet(1, Prompt());
    c.scanner(fleet);
    const auto searched = SearchByAddress("127.0.0.2", kNothingKnown);
    if (c.cause) {
      ASSERT_FALSE(searched);
      // A failed search carries its cause: the busy and updating states both give kBusy, an error
      // code gives kDeviceError, and a refusal or silence gives kNoAnswer.
      EXPECT_EQ(searched.cause(), *c.cause);
    } else {
      ASSERT_TRUE(searched);
      // A found scanner carries the address as typed and the Ready text id.
      EXPECT_EQ(*searched, (FoundScanner{"127.0.0.2", texts::kTextReady}));
    }
    // In every case, found or not, the multicast responder sees no probe, because a search by
    // address asks the scanner directly.
    EXPECT_TRUE(fleet.responder.Probes().empty());
  }
}

TEST(AddressSearchTest, KnownAddressOrNoAddressAsksNothing) {
  struct Case {
    const char* typed;
    AddressSearchCause cause;
  };
  const Case cases[] = {
      {"127.0.0.2", AddressSearchCause::kAlreadyKnown},
      {"127.0.0", AddressSearchCause::kNotAnAddress},
      {"127.0.0.2:5566", AddressSearchCause::kNotAnAddress},
      {"", AddressSearchCause::kNotAnAddress},
  };
  testing::ScopedTimeScale scale(testing::kMissScale);
  SimFleet fleet(1, Prompt());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto searched =
        SearchByAddress(c.typed, [](const link::DeviceAddress& address) {
          return address.text() == "127.0.0.2";
        });
    ASSERT_FALSE(searched);
    EXPECT_EQ(searched.cause(), c.cause);
  }
  // The engine's record stays empty across all four cases, so no case reached the scanner.
  EXPECT_TRUE(fleet[0].engine->Record().empty());
}

}  // namespace
}  // namespace refloq::discovery

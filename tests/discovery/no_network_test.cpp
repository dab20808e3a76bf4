// A machine whose only address is 127.0.0.1: nothing is probed.
#include <gtest/gtest.h>

#include <vector>

#include "discovery/local_address_list.h"
#include "discovery/network_search.h"
#include "discovery/rediscovery.h"
#include "tests/discovery/support/search_recorder.h"
#include "tests/discovery/support/sim_fleet.h"
#include "tests/discovery/support/time_scale.h"

namespace refloq::discovery {
namespace {

TEST(NoNetworkTest, SearchSendsNoProbeAndReportsNothingFound) {
  testing::ScopedTimeScale scale(testing::kFindScale);
  testing::SimFleet fleet(1, testing::Prompt());
  EXPECT_TRUE(ListLocalAddresses().empty());
  testing::SearchRecorder recorder;
  // Asks for the fleet's only scanner by its own UUID text, so the failure cannot come from a
  // mismatched id.
  const auto searched = SearchNetworkDevices(recorder.Listener());
  ASSERT_FALSE(searched);
  EXPECT_EQ(searched.cause(), SearchCause::kNothingFound);
  const auto found = RediscoverDevice(fleet[0].engine->State().uuid_text);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.cause(), SearchCause::kNothingFound);
  // Neither call reached the fleet's shared responder, so no probe was sent at all, rather than
  // sent and left unanswered.
  EXPECT_TRUE(fleet.responder.Probes().empty());
}

}  // namespace
}  // namespace refloq::discovery

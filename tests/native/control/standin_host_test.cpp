// The stand-in host itself: it refuses what a real host would, so the client's tests of the happy
// path are not passing merely because the host agrees with everything.

#include <gtest/gtest.h>

#include "control/native_call.h"
#include "control_fixture.h"

namespace quorl::control::testing {
namespace {

using ControlStandinHost = ControlTest;

// The host starts only a run reserved for the same environment with the digest it reported, and
// only once. A stop needs a run id the host knows.
TEST_F(ControlStandinHost, RefusesRunsItDidNotReserveAsAsked) {
  // A failed call still returns a null json, so the loop keeps going and reports the mismatched
  // outcome instead of stopping.
  auto call = [&](json request) {
    auto response = native_call(*native_, std::move(request));
    EXPECT_TRUE(response) << response.error();
    return response.value_or(json());
  };
  json reserved = call({{"environmentID", kEnvironment}, {"operation", "reserve"}});
  ASSERT_EQ(reserved["outcome"], "reserved");
  // The reserved run id and the digest from status are the values that every start case varies one
  // at a time.
  std::string run_id = reserved["observation"]["runID"];
  json status = call({{"environmentID", kEnvironment}, {"operation", "status"}});
  std::string digest = status["observation"]["configurationSHA256"];

  struct Case {
    json request;
    std::string outcome;
  };
  // A changed digest, another environment or an unknown run is refused. The exact match starts,
  // but starting that run again is refused. A stop of an unknown run is refused, and stopping the
  // real run succeeds.
  const Case cases[] = {
      {{{"operation", "start"},
        {"environmentID", kEnvironment},
        {"runID", run_id},
        {"configurationSHA256", "changed"}},
       "refused"},
      {{{"operation", "start"},
        {"environmentID", kOtherEnvironment},
        {"runID", run_id},
        {"configurationSHA256", digest}},
       "refused"},
      {{{"operation", "start"},
        {"environmentID", kEnvironment},
        {"runID", "unknown"},
        {"configurationSHA256", digest}},
       "refused"},
      {{{"operation", "start"},
        {"environmentID", kEnvironment},
        {"runID", run_id},
        {"configurationSHA256", digest}},
       "started"},
      {{{"operation", "start"},
        {"environmentID", kEnvironment},
        {"runID", run_id},
        {"configurationSHA256", digest}},
       "refused"},
      {{{"operation", "stop"}, {"environmentID", kEnvironment}, {"runID", "unknown"}}, "refused"},
      {{{"operation", "stop"}, {"environmentID", kEnvironment}, {"runID", run_id}}, "stopped"},
  };
  for (const auto& c : cases) EXPECT_EQ(call(c.request)["outcome"], c.outcome) << c.request;

  // A status that asks about an unknown run id reports the phase "unknown".
  json unknown = call({{"environmentID", kEnvironment}, {"operation", "status"}, {"runID", "x"}});
  EXPECT_EQ(unknown["observation"]["phase"], "unknown");
  // A host that is not ready refuses a reservation and passes its own reasons through in the
  // observation.
  configure_host({{"phase", "pending"}, {"reasons", {"等待批准"}}});
  json refused = call({{"environmentID", kEnvironment}, {"operation", "reserve"}});
  EXPECT_EQ(refused["outcome"], "refused");
  EXPECT_EQ(refused["observation"]["reasons"], json({"等待批准"}));
  expect_every_reply_freed_once();
}

// Calls the library directly, bypassing native_call, so that the same reply can be given back
// twice.
TEST_F(ControlStandinHost, CountsATextGivenBackTwice) {
  const auto& library = native_->load();
  ASSERT_TRUE(library) << library.error();
  char* reply = library->call(R"({"operation":"heartbeat"})");
  ASSERT_NE(reply, nullptr);
  library->free(reply);
  library->free(reply);
  // The second free is counted as unknown rather than as another free.
  EXPECT_EQ(reply_counters()["unknownFrees"], 1);
  EXPECT_EQ(reply_counters()["frees"], 1);
}

}  // namespace
}  // namespace quorl::control::testing

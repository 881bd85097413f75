#include "memory/memory_messages.h"
#include "memory/memory_stop.h"
#include "memory_fixture.h"

namespace quorl::memory::testing {
namespace {

using MemoryStandinTest = MemoryTest;

// The stand-in service itself: its app lock lives in the volume's "Memory" folder and every
// change of it is announced as a lock event.
TEST_F(MemoryStandinTest, KeepsTheAppLockInTheVolumeAndAnnouncesIt) {
  auto initial = request("appLockState");
  ASSERT_TRUE(initial) << initial.error();
  EXPECT_EQ((*initial)["enabled"], false);
  EXPECT_EQ(request("lockApp").error(), "应用锁尚未启用。");

  auto setup = request("setupAppLock", json::array({{{"pin", "1234"}, {"confirmPin", "1234"}}}));
  ASSERT_TRUE(setup) << setup.error();
  EXPECT_EQ((*setup)["state"]["enabled"], true);
  ASSERT_TRUE(request("lockApp"));
  auto locks = events_named("memory-lock");
  ASSERT_EQ(locks.size(), 2u);
  EXPECT_EQ(locks.back().payload["locked"], true);

  // A new process reads what the old one kept.
  ASSERT_TRUE(stop_memory_service(*memory_));
  auto reread = request("appLockState");
  ASSERT_TRUE(reread) << reread.error();
  EXPECT_EQ((*reread)["locked"], true);
  EXPECT_EQ(request("unlockApp", json::array({"9999"})).error(), "PIN 不正确。");
  auto unlocked = request("unlockApp", json::array({"1234"}));
  ASSERT_TRUE(unlocked) << unlocked.error();
  EXPECT_EQ((*unlocked)["locked"], false);
  EXPECT_EQ(launches().size(), 2u);
  EXPECT_TRUE(std::filesystem::exists(memory_dir() / "app-lock.json"));
}

// Arguments of the wrong type are answered with an error; the service keeps running.
TEST_F(MemoryStandinTest, MistypedArgumentsAreRefusedWithoutEndingTheService) {
  auto refused =
      request("setupAppLock",
              json::array({{{"pin", "1234"}, {"confirmPin", "1234"}, {"idleMinutes", "five"}}}));
  ASSERT_FALSE(refused);
  EXPECT_NE(refused.error(), std::string(kServiceClosed));
  ASSERT_TRUE(request("appLockState"));
  EXPECT_EQ(launches().size(), 1u);
  EXPECT_EQ(count_events("memory-disconnected"), 0u);
}

// What the stand-in logs of a request never holds the app lock's PIN or recovery code.
TEST_F(MemoryStandinTest, LogKeepsNoPinOrRecoveryCode) {
  const json calls = {
      {"setupAppLock", json::array({{{"pin", "8642"}, {"confirmPin", "8642"}}})},
      {"unlockApp", json::array({"8642"})},
      {"setAppLockIdle", json::array({{{"pin", "8642"}, {"idleMinutes", 5}}})},
      {"disableAppLock", json::array({"8642"})},
      {"resetAppLock",
       json::array({{{"recoveryCode", "RC-7531"}, {"pin", "8642"}, {"confirmPin", "8642"}}})},
  };
  for (const auto& [method, args] : calls.items()) (void)request(method, args);

  auto received = received_requests();
  ASSERT_EQ(received.size(), calls.size());
  for (const auto& entry : received) {
    SCOPED_TRACE(entry.dump());
    EXPECT_TRUE(calls.contains(entry["method"].get<std::string>()));
    EXPECT_EQ(entry["line"].get<std::string>().find("8642"), std::string::npos);
    EXPECT_EQ(entry["line"].get<std::string>().find("RC-7531"), std::string::npos);
  }
}

}  // namespace
}  // namespace quorl::memory::testing

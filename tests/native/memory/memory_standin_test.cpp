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

}  // namespace
}  // namespace quorl::memory::testing

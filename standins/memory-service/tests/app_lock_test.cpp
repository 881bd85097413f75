// The app lock as the stand-in keeps it: a salted hash on disk, a growing wait after wrong
// attempts, the data methods closed while locked, reset by recovery code, locking when idle.

#include <gtest/gtest.h>

#include "common/eventually.h"
#include "json_file.h"
#include "service_process.h"

namespace memory_standin::testing {
namespace {

// The error every data method returns while the app is locked.
constexpr std::string_view kLocked = "资料库已锁定，请输入 PIN 后继续。";

// The confirmation always equals the PIN. An idle value of 0 is the default.
json setup_args(std::string pin, int idle = 0) {
  return json::array({{{"pin", pin}, {"confirmPin", pin}, {"idleMinutes", idle}}});
}

std::string lock_file(const Volume& volume) {
  return read_text(volume.memory() / "app-lock.json").value_or("");
}

TEST(MemoryStandinAppLock, KeepsOnlyASaltedHashOfThePinAndTheRecoveryCode) {
  Volume volume;
  ServiceProcess service(volume);
  Reply first = service.call("setupAppLock", setup_args("8642"));
  ASSERT_TRUE(first) << first.error.value_or("");
  std::string code = (*first.result)["recoveryCode"];
  std::string kept = lock_file(volume);
  // Neither the PIN nor the recovery code appears anywhere in the file's text.
  EXPECT_EQ(kept.find("8642"), std::string::npos);
  EXPECT_EQ(kept.find(code), std::string::npos);
  json pin_hash = json::parse(kept)["pin"];

  // The same PIN set again is kept under another salt: equal PINs do not show as equal hashes.
  Reply again = service.call(
      "setupAppLock",
      json::array({{{"pin", "8642"}, {"confirmPin", "8642"}, {"currentPin", "8642"}}}));
  ASSERT_TRUE(again) << again.error.value_or("");
  json rehashed = json::parse(lock_file(volume))["pin"];
  // Both the salt and the hash differ, so each setup draws a fresh salt.
  EXPECT_NE(rehashed["salt"], pin_hash["salt"]);
  EXPECT_NE(rehashed["hash"], pin_hash["hash"]);
}

TEST(MemoryStandinAppLock, NewPinsAreCheckedBeforeAnythingChanges) {
  struct Case {
    json request;
    std::string_view error;
  };
  // Each row fails a different check: too short, not all digits, a mismatch, and an idle time
  // outside 0 to 1440.
  const Case cases[] = {
      {{{"pin", "123"}, {"confirmPin", "123"}}, "请输入四位 PIN 并确认 PIN。"},
      {{{"pin", "12a4"}, {"confirmPin", "12a4"}}, "请输入四位 PIN 并确认 PIN。"},
      {{{"pin", "1234"}, {"confirmPin", "4321"}}, "两次输入的 PIN 不一致。"},
      {{{"pin", "1234"}, {"confirmPin", "1234"}, {"idleMinutes", -5}},
       "自动锁定时间无效，请选择 0 到 1440 分钟。"},
  };
  Volume volume;
  ServiceProcess service(volume);
  for (const auto& row : cases) {
    SCOPED_TRACE(row.request.dump());
    EXPECT_EQ(service.call("setupAppLock", json::array({row.request})).error, row.error);
  }
  // None of the refused setups enabled the lock.
  EXPECT_EQ((*service.call("appLockState").result)["enabled"], false);

  // Once enabled, changing the PIN needs the current one.
  ASSERT_TRUE(service.call("setupAppLock", setup_args("1234")));
  // setup_args sends no currentPin, so changing the PIN is refused.
  EXPECT_EQ(service.call("setupAppLock", setup_args("5678")).error, "PIN 不正确。");
  EXPECT_EQ(service.call("disableAppLock", json::array({"0000"})).error, "PIN 不正确。");
}

TEST(MemoryStandinAppLock, RepeatedWrongPinsMakeTheNextAttemptWaitAcrossRestarts) {
  Volume volume;
  // A ten-minute base, at 600000 ms, keeps the wait running for the whole test, including after
  // the restart.
  volume.control({{"retryBaseMs", 600'000}});
  std::string code;
  {
    ServiceProcess service(volume);
    Reply set = service.call("setupAppLock", setup_args("1234"));
    ASSERT_TRUE(set);
    code = (*set.result)["recoveryCode"];
    ASSERT_TRUE(service.call("lockApp"));
    // Three wrong PINs are free: no wait yet, so the recovery code can still be tried.
    for (std::string wrong : {"0000", "0001", "0002"})
      EXPECT_EQ(service.call("unlockApp", json::array({wrong})).error, "PIN 不正确。");
    // retryAfter is null while no wait is running.
    EXPECT_TRUE((*service.call("appLockState").result)["retryAfter"].is_null());

    // The fourth wrong PIN is the one that starts the wait.
    Reply fourth = service.call("unlockApp", json::array({"0003"}));
    EXPECT_EQ(fourth.error, "PIN 不正确。");
    // The wait is announced, so the lock screen can count down.
    auto locks = payloads(fourth.events, "lock");
    ASSERT_EQ(locks.size(), 1u);
    // The lock event sent with the refusal already carries retryAfter as a string.
    EXPECT_TRUE(locks[0]["retryAfter"].is_string());

    // During the wait even the right PIN is refused, with the wait message instead of "PIN
    // incorrect".
    Reply right_too_soon = service.call("unlockApp", json::array({"1234"}));
    ASSERT_TRUE(right_too_soon.error);
    EXPECT_TRUE(right_too_soon.error->starts_with("尝试次数过多")) << *right_too_soon.error;
  }
  // A new process of the service keeps the wait and starts locked; the recovery code waits too.
  ServiceProcess restarted(volume);
  json state = *restarted.call("appLockState").result;
  EXPECT_EQ(state["locked"], true);
  EXPECT_TRUE(state["retryAfter"].is_string());
  EXPECT_TRUE(
      restarted.call("unlockApp", json::array({"1234"})).error->starts_with("尝试次数过多"));
  // The recovery code is held back by the same wait, so it cannot be used to get around the count.
  Reply reset = restarted.call(
      "resetAppLock",
      json::array({{{"recoveryCode", code}, {"pin", "2468"}, {"confirmPin", "2468"}}}));
  ASSERT_TRUE(reset.error);
  EXPECT_TRUE(reset.error->starts_with("尝试次数过多")) << *reset.error;
}

TEST(MemoryStandinAppLock, TheWaitEndsAndTheRightPinThenUnlocks) {
  Volume volume;
  // A 300 ms base lets the wait end quickly enough for the test to poll for it.
  volume.control({{"retryBaseMs", 300}});
  ServiceProcess service(volume);
  ASSERT_TRUE(service.call("setupAppLock", setup_args("1234")));
  ASSERT_TRUE(service.call("lockApp"));
  for (std::string wrong : {"0000", "0001", "0002", "0003"})
    EXPECT_EQ(service.call("unlockApp", json::array({wrong})).error, "PIN 不正确。");
  // Polls until retryAfter clears, which shows that the wait ends.
  ASSERT_TRUE(quorl::test::eventually(
      [&] { return (*service.call("appLockState").result)["retryAfter"].is_null(); }));
  Reply unlocked = service.call("unlockApp", json::array({"1234"}));
  ASSERT_TRUE(unlocked) << unlocked.error.value_or("");
  EXPECT_EQ((*unlocked.result)["locked"], false);
  // The count starts again after a success: one wrong PIN brings no wait.
  ASSERT_TRUE(service.call("lockApp"));
  // The reply is ignored; only the state that follows is checked.
  service.call("unlockApp", json::array({"0000"}));
  EXPECT_TRUE((*service.call("appLockState").result)["retryAfter"].is_null());
}

TEST(MemoryStandinAppLock, DataMethodsWaitForThePin) {
  Volume volume;
  {
    ServiceProcess service(volume);
    ASSERT_TRUE(service.call("setupAppLock", setup_args("1234")));
  }
  // Reopening the workspace starts the service locked.
  ServiceProcess service(volume);
  // While locked, setupAppLock and disableAppLock are refused as well, even when disableAppLock is
  // given the right PIN.
  const std::pair<std::string, json> refused[] = {
      {"workspaceState", json::array()},
      {"catalogList", json::array({json::object()})},
      {"catalogRead", json::array({{{"libraryId", "default"}, {"path", "a.md"}}})},
      {"notebookState", json::array({json::object()})},
      {"saveNote", json::array({{{"libraryId", "default"}, {"title", "t"}, {"content", "c"}}})},
      {"listSkills", json::array()},
      {"memoryProposals", json::array()},
      {"agentAccess", json::array()},
      {"projectAgentStatus", json::array({json::object()})},
      {"fileAction", json::array({"default", "open", ""})},
      {"setupAppLock", setup_args("5555")},
      {"disableAppLock", json::array({"1234"})},
  };
  for (const auto& [method, args] : refused) {
    SCOPED_TRACE(method);
    EXPECT_EQ(service.call(method, args).error, kLocked);
  }
  // These three stay open so the lock screen can read the state, and locking again is always
  // possible.
  for (std::string open : {"appLockState", "snapshot", "lockApp"}) {
    SCOPED_TRACE(open);
    EXPECT_TRUE(service.call(open)) << open;
  }
  ASSERT_TRUE(service.call("unlockApp", json::array({"1234"})));
  EXPECT_TRUE(service.call("workspaceState"));
  EXPECT_TRUE(service.call("listSkills"));
}

TEST(MemoryStandinAppLock, TheRecoveryCodeSetsANewPinOnce) {
  Volume volume;
  ServiceProcess service(volume);
  std::string code = (*service.call("setupAppLock", setup_args("1234")).result)["recoveryCode"];
  ASSERT_TRUE(service.call("lockApp"));
  auto reset = [&](std::string typed) {
    return service.call(
        "resetAppLock",
        json::array({{{"recoveryCode", typed}, {"pin", "2468"}, {"confirmPin", "2468"}}}));
  };
  // A code that is well formed but wrong.
  EXPECT_EQ(reset("AAAA-BBBB-CCCC-DDDD-EEEE").error, "恢复码不正确。");

  // Typed in lower case with blanks, as people copy codes.
  std::string typed;
  // Dashes become blanks and letters become lower case. The service must normalise both to accept
  // the code.
  for (char c : code) typed.push_back(c == '-' ? ' ' : static_cast<char>(std::tolower(c)));
  Reply done = reset(typed);
  ASSERT_TRUE(done) << done.error.value_or("");
  EXPECT_EQ((*done.result)["state"]["locked"], false);
  // A reset issues a new recovery code in place of the one just used.
  EXPECT_NE((*done.result)["recoveryCode"], code);
  ASSERT_TRUE(service.call("lockApp"));
  EXPECT_EQ(service.call("unlockApp", json::array({"1234"})).error, "PIN 不正确。");
  EXPECT_TRUE(service.call("unlockApp", json::array({"2468"})));
  ASSERT_TRUE(service.call("lockApp"));
  // The spent code no longer works.
  EXPECT_EQ(reset(code).error, "恢复码不正确。");
}

TEST(MemoryStandinAppLock, DamagedFilesKeepTheDataClosedAndAreLeftAsTheyAre) {
  Volume volume;
  // Truncated JSON, which cannot be parsed.
  volume.write(volume.memory() / "app-lock.json", "{\"enabled\": tr");
  ServiceProcess service(volume);
  // Even appLockState fails, so a damaged lock file keeps the data methods closed instead of
  // reading as "no lock".
  for (std::string method : {"appLockState", "workspaceState", "listSkills"}) {
    SCOPED_TRACE(method);
    Reply reply = service.call(method);
    ASSERT_TRUE(reply.error);
    EXPECT_TRUE(reply.error->starts_with("资料文件已损坏")) << *reply.error;
  }
  // The damaged text is left byte for byte as it was.
  EXPECT_EQ(lock_file(volume), "{\"enabled\": tr");
  // Methods that do not touch the data folder still answer.
  EXPECT_TRUE(service.call("echo"));

  // The same holds for the list of libraries: it is not replaced by a fresh one.
  Volume other;
  // A truncated array in the list of libraries.
  other.write(other.memory() / "libraries.json", "[1,");
  ServiceProcess second(other);
  EXPECT_TRUE(second.call("workspaceState").error);
  EXPECT_EQ(read_text(other.memory() / "libraries.json"), "[1,");
}

TEST(MemoryStandinAppLock, IdleMinutesAreKeptForThePagesAndAReopenAsksForThePin) {
  Volume volume;
  {
    ServiceProcess service(volume);
    ASSERT_TRUE(service.call("setupAppLock", setup_args("1234", 15)));
    Reply changed =
        service.call("setAppLockIdle", json::array({{{"pin", "1234"}, {"idleMinutes", 5}}}));
    ASSERT_TRUE(changed) << changed.error.value_or("");
    // The lock event sent with the change carries the new idle time, so the pages can update.
    EXPECT_EQ(payloads(changed.events, "lock").at(0)["idleMinutes"], 5);
    EXPECT_EQ(
        service.call("setAppLockIdle", json::array({{{"pin", "0000"}, {"idleMinutes", 0}}})).error,
        "PIN 不正确。");
  }
  ServiceProcess reopened(volume);
  json state = *reopened.call("appLockState").result;
  // The new idle value is kept on disk and read back by the reopened service.
  EXPECT_EQ(state["idleMinutes"], 5);
  EXPECT_EQ(state["locked"], true);
}

}  // namespace
}  // namespace memory_standin::testing

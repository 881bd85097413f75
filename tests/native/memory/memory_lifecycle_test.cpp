/*
 * Checks how the memory service is started, reported and ended, as seen through the fixture. Each
 * test first sets the service's behaviour with write_control and use_options, because the first
 * request is what starts the process. Afterwards the test reads the record: launches() lists the
 * processes started, received_lines() and log_entries() show what the service got and logged, and
 * events show what reached the application. A restart is recognised by a new launch whose request
 * identifiers begin again at 1.
 */
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "memory/memory_messages.h"
#include "memory/memory_request.h"
#include "memory/memory_stop.h"
#include "memory/service_start.h"
#include "memory_fixture.h"
#include "volume/vault_state.h"

namespace quorl::memory::testing {
namespace {

// Held as a std::string so that a case row and an error text compare with it as one value.
const std::string kClosed(kServiceClosed);

// True when any entry has key at its top level, such as "exit" or "inputEnded"; an empty log gives
// false.
bool logged(const std::vector<json>& entries, std::string_view key) {
  for (const auto& entry : entries)
    if (entry.contains(key)) return true;
  return false;
}

using MemoryLifecycleTest = MemoryTest;

TEST_F(MemoryLifecycleTest, ServiceSeesItsArgumentsAndEnvironment) {
  ASSERT_TRUE(request("echo"));
  auto launch = launches().at(0);
  auto root = volume_root();

  // The program comes from the resources folder; the user-data folder is the volume's "Memory"
  // folder.
  EXPECT_EQ(launch["argv"], json::array({(std::filesystem::path(QUORL_RESOURCES_DIR) /
                                          "memory/runtime/Cairn.app/Contents/MacOS/Recallory")
                                             .string(),
                                         "--quorl-memory-service",
                                         "--user-data-dir=" + (root / "Memory").string()}));
  const json& env = launch["env"];
  // The host executable is this test binary, read through /proc/self/exe so that links are
  // resolved.
  EXPECT_EQ(env["QUORL_HOST_EXECUTABLE"], std::filesystem::read_symlink("/proc/self/exe").string());
  EXPECT_EQ(env["QUORL_ACCOUNT_VOLUME"], root.string());
  EXPECT_EQ(env["RECALLORY_USER_DATA"], (root / "Memory").string());
  EXPECT_EQ(env["RECALLORY_BRAIN_ROOT"], (root / "Projects/Default").string());
  // test_main sets CODEX_HOME to another value; the volume's folder must replace the inherited
  // one.
  EXPECT_EQ(env["CODEX_HOME"], (root / "Clients/Codex").string());
  EXPECT_EQ(env["CLAUDE_CONFIG_DIR"], (root / "Clients/Claude").string());
  // test_main sets these three variables, and none of them may reach the service.
  EXPECT_FALSE(env.contains("ELECTRON_RUN_AS_NODE"));
  EXPECT_FALSE(env.contains("NODE_OPTIONS"));
  EXPECT_FALSE(env.contains("RECALLORY_DEVTOOLS"));
  // A variable the client does not name passes through unchanged.
  EXPECT_EQ(env["QUORL_MEMORY_TEST_MARK"], "kept");
  EXPECT_EQ(launch["cwd"], std::filesystem::current_path().string());
  // The client makes none of the folders it names.
  EXPECT_FALSE(std::filesystem::exists(root / "Projects"));
  EXPECT_FALSE(std::filesystem::exists(root / "Clients"));
}

// One failed start: the control the service reads, the client's waits, and the error text the
// request must get.
struct StartCase {
  std::string name;
  json control;
  MemoryOptions options;
  std::string message;
};

TEST_F(MemoryLifecycleTest, FailedStartsLeaveNoRecordAndTheirProcessIsReaped) {
  // A ready wait of 300ms makes the three timeout rows fail quickly; the 20s reply and stop waits
  // keep them from deciding anything.
  const MemoryOptions quick_ready{.ready_wait = 300ms, .reply_wait = 20s, .stop_wait = 20s};
  // The first three rows never see a true ready line in time. In "errorThenExit" the service's own
  // error text becomes the answer. In "exitWithoutError" the service ends silently, which gives
  // the closed message.
  const std::vector<StartCase> cases = {
      {"noReadyLine",
       {{"startLines", json::array()}},
       quick_ready,
       std::string(kServiceStartTimeout)},
      {"readyTooLate", {{"startDelayMs", 5000}}, quick_ready, std::string(kServiceStartTimeout)},
      {"readyNotTrue",
       {{"startLines", {R"({"ready":1})"}}},
       quick_ready,
       std::string(kServiceStartTimeout)},
      {"errorThenExit",
       {{"startLines", {R"({"error":"旧资料库被占用"})"}}, {"exitAfterStart", 3}},
       patient_options(),
       "旧资料库被占用"},
      {"exitWithoutError",
       {{"startLines", json::array()}, {"exitAfterStart", 0}},
       patient_options(),
       kClosed},
  };
  // A failed start leaves no record, so each row launches a new process: after row i there are i +
  // 1 launches and i + 1 disconnect events.
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto& row = cases[i];
    SCOPED_TRACE(row.name);
    use_options(row.options);
    write_control(row.control);
    auto answer = request("echo");
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), row.message);
    ASSERT_EQ(launches().size(), i + 1);
    pid_t pid = last_pid();
    // This holds for the timeout rows too, where the process had not ended by itself when the
    // request failed.
    EXPECT_TRUE(eventually([&] { return process_gone(pid); }));
    EXPECT_TRUE(eventually([&] { return count_events("memory-disconnected") == i + 1; }));
  }

  // The next start works and begins again at identifier 1.
  use_options(patient_options());
  // Request identifiers count per process, so the first two requests to this process must carry 1
  // and 2.
  write_control({{"startLines", {R"({"ready":true})", R"({"ready":true})"}}});
  ASSERT_TRUE(request("echo"));
  ASSERT_TRUE(request("echo"));
  auto received = received_requests();
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[0]["id"], 1);
  EXPECT_EQ(received[1]["id"], 2);
}

// The stand-in ends every line it writes; these services, scripts of the test's own, end their
// output in the middle of their last line, which still counts as a line.
TEST_F(MemoryLifecycleTest, LastOutputLineWithoutALineFeedIsStillALine) {
  // The outcome is one string, so a reply and an error are compared in the same way.
  struct Case {
    std::string name;
    std::string script;
    std::string outcome;
  };
  const std::vector<Case> cases = {
      {"reply", R"(printf '{"ready":true}\n'; read -r line; printf '{"id":1,"result":"last"}')",
       R"(result: "last")"},
      {"error before ready", R"(printf '{"error":"旧资料库被占用"}')", "error: 旧资料库被占用"},
  };
  // For example, result "last" dumps as "\"last\"" and gives `result: "last"`.
  auto outcome = [](const Result<json>& answer) {
    return answer ? "result: " + answer->dump() : "error: " + answer.error();
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Each row gets its own resources folder and application, so it starts its own program.
    TemporaryFolder resources;
    auto program = service_program(resources.path());
    std::filesystem::create_directories(program.parent_path());
    // The script's last printf writes no line feed, so its final line ends only with the end of
    // the stream.
    std::ofstream(program) << "#!/bin/sh\n" << row.script << "\n";
    // Without execute permission the start would fail with the cannot-start message.
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    fw::HeadlessApp app({.resource_dir = resources.path()});

    EXPECT_EQ(outcome(memory_request(app, *memory_, "echo", json::array())), row.outcome);
    // The reader reports the end to this application, which must outlive it.
    ASSERT_TRUE(eventually([&] {
      for (const auto& event : app.events())
        if (event.name == "memory-disconnected") return true;
      return false;
    }));
    // Retried because the script may still be running when the end of its output is reported.
    ASSERT_TRUE(eventually([&] { return stop_memory_service(*memory_).has_value(); }));
  }
}

TEST_F(MemoryLifecycleTest, OverLongOutputLineEndsTheStreamAndTheServiceIsToldToFinish) {
  const std::size_t limit = 20'000;  // more than one read buffer
  use_options({.ready_wait = 20s, .reply_wait = 20s, .stop_wait = 20s, .max_line_bytes = limit});
  // Builds a reply line of total_with_feed bytes, counting its line feed. The empty line is 23
  // bytes; removing the 4-byte "{id}" and adding one digit and the feed gives 21. So
  // line_of(20000) holds 19979 'y' characters.
  auto line_of = [](std::size_t total_with_feed) {
    std::string empty = R"({"id":{id},"result":""})";
    std::size_t fixed = empty.size() - 4 + 1 + 1;  // "{id}" is one digit here; plus the feed
    return R"({"id":{id},"result":")" + std::string(total_with_feed - fixed, 'y') + R"("})";
  };
  write_control({{"methods",
                  {{"fits", {{"lines", {line_of(limit)}}}},
                   {"tooLong", {{"lines", {line_of(limit + 1)}}}},
                   {"wait", {{"hold", true}}}}}});

  auto fits = request("fits");
  ASSERT_TRUE(fits) << fits.error();
  // 20000 - 21 = 19979 characters: a line of exactly the limit, feed included, is accepted.
  EXPECT_EQ(fits->get_ref<const std::string&>().size(), limit - 21);

  // A request held by the service shows that ending the stream fails every waiting request, not
  // only the one that caused it.
  auto waiting = std::async(std::launch::async, [&] { return request("wait"); });
  // Both "fits" and "wait" must have reached the service before the over-long line is asked for.
  ASSERT_TRUE(eventually([&] { return received_lines().size() == 2; }));
  EXPECT_EQ(request("tooLong").error(), kClosed);
  EXPECT_EQ(waiting.get().error(), kClosed);
  ASSERT_TRUE(eventually([&] { return count_events("memory-disconnected") == 1; }));

  // The service, no longer heard, sees the end of its input and finishes by itself.
  ASSERT_TRUE(eventually([&] { return process_ended(last_pid()); }));
  // The log shows the service's input ending and then its own exit, so the client closed the pipe
  // and did not kill the process.
  EXPECT_TRUE(logged(log_entries(), "inputEnded"));
  EXPECT_TRUE(logged(log_entries(), "exit"));
  // The slot was cleared, so this request makes a second launch.
  ASSERT_TRUE(request("echo"));
  EXPECT_EQ(launches().size(), 2u);
}

TEST_F(MemoryLifecycleTest, WriteAfterTheServiceClosedItsInputIsTheClosedMessage) {
  // The service closes its input but lives on for 1000ms, so the client's next write hits a closed
  // pipe. test_main ignores SIGPIPE, so that write fails with an error instead of ending the test.
  write_control(
      {{"lingerMs", 1000}, {"methods", {{"closeIn", {{"closeInput", true}, {"result", true}}}}}});
  ASSERT_TRUE(request("closeIn", json::array({"x"})));
  EXPECT_EQ(request("echo").error(), kClosed);
  // Still recorded: the process lives on until its linger ends.
  EXPECT_EQ(launches().size(), 1u);
}

TEST_F(MemoryLifecycleTest, NoUnlockedVolumeStartsNothing) {
  // Requests need an unlocked volume, and the refusal comes before any launch.
  lock_volume();
  EXPECT_EQ(request("echo").error(), std::string(volume::kNoWorkspace));
  EXPECT_TRUE(launches().empty());
}

TEST_F(MemoryLifecycleTest, StopWithNoServiceSucceeds) {
  EXPECT_TRUE(stop_memory_service(*memory_));
}

TEST_F(MemoryLifecycleTest, StopSucceedsOnceTheServiceEndsAfterItsInputCloses) {
  // The service stays 300ms after its input closes, which is well inside the stop wait.
  write_control({{"lingerMs", 300}});
  ASSERT_TRUE(request("echo"));
  auto stopped = stop_memory_service(*memory_);
  ASSERT_TRUE(stopped) << stopped.error();
  EXPECT_TRUE(logged(log_entries(), "exit"));
  // The slot is empty: the next request starts a new service.
  ASSERT_TRUE(request("echo"));
  EXPECT_EQ(launches().size(), 2u);
}

TEST_F(MemoryLifecycleTest, StopPastItsDeadlineFailsAndNeverKills) {
  // The stop wait of 200ms is shorter than the 2000ms linger, so the first stop must give up.
  use_options({.ready_wait = 20s, .reply_wait = 20s, .stop_wait = 200ms, .stop_poll = 10ms});
  write_control({{"lingerMs", 2000}});
  ASSERT_TRUE(request("echo"));
  pid_t pid = last_pid();

  EXPECT_EQ(stop_memory_service(*memory_).error(), std::string(kStillSaving));
  // kill with signal 0 only checks that the process exists; success shows the failed stop sent it
  // no signal.
  EXPECT_EQ(::kill(pid, 0), 0);
  // Still recorded with its input closed: requests get the closed message.
  EXPECT_EQ(request("echo").error(), kClosed);

  // It ends by itself, with its own status, and a later stop then succeeds.
  ASSERT_TRUE(eventually([&] { return stop_memory_service(*memory_).has_value(); }));
  auto entries = log_entries();
  ASSERT_TRUE(logged(entries, "exit"));
  // An exit of 0 is the service's own status; a kill would have ended it by a signal instead.
  EXPECT_EQ(entries.back()["exit"], 0);
  // Neither the failed stop nor the closed-message request started a new process.
  EXPECT_EQ(launches().size(), 1u);
}

TEST_F(MemoryLifecycleTest, MissingOrUnusableServiceProgram) {
  TemporaryFolder resources;
  auto program = resources.path() / "memory/runtime/Cairn.app/Contents/MacOS/Recallory";
  fw::HeadlessApp app({.resource_dir = resources.path()});
  auto ask = [&] { return memory_request(app, *memory_, "echo", json::array()); };

  EXPECT_EQ(ask().error(), std::string(kServiceProgramMissing));
  // A folder at the program's path counts as missing, just like no file at all.
  std::filesystem::create_directories(program);
  EXPECT_EQ(ask().error(), std::string(kServiceProgramMissing));
  std::filesystem::remove(program);
  std::ofstream(program) << "not a program\n";
  // Readable but not executable, so the start itself fails.
  std::filesystem::permissions(program, std::filesystem::perms::owner_read);
  auto answer = ask();
  ASSERT_FALSE(answer);
  EXPECT_TRUE(answer.error().starts_with(kServiceCannotStart)) << answer.error();
  // The fixed prefix is followed by more text describing the failure.
  EXPECT_GT(answer.error().size(), kServiceCannotStart.size());
  // No process started, so there is no disconnect event either.
  EXPECT_TRUE(app.events().empty());
}

}  // namespace
}  // namespace quorl::memory::testing

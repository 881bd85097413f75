#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include "app/command_table.h"
#include "app/dispatch.h"
#include "core/core_runner.h"
#include "core/core_state.h"
#include "memory/memory_commands.h"
#include "memory/memory_messages.h"
#include "memory_fixture.h"
#include "support/uuid.h"
#include "volume/vault_state.h"

namespace quorl::memory::testing {
namespace {

// Held as std::string so that EXPECT_EQ compares them directly with the text from reply.error().
const std::string kUnsupported(kUnsupportedOperation);
const std::string kBadScope(kInvalidClientOrScope);

// The commands reached the way a page reaches them: through the dispatcher, registered with the
// test's bridge state and core program.
class MemoryCommandsTest : public MemoryTest {
 protected:
  void install(std::filesystem::path core_path = QUORL_STANDIN_DIR "/quorl") {
    core_.emplace(core::Core{.core_path = core_path, .runs = nullptr, .volume = volume_state_});
    register_memory_commands(table_, *memory_, *core_);
    app_->set_handler(
        [this](fw::Request&& request) { return app::invoke_dispatch(table_, std::move(request)); });
  }
  fw::Reply call(std::string window, std::string command, json args) {
    return app_->call(std::move(window), std::move(command), std::move(args));
  }
  // Starts from a request that passes every check: read mode, a known client id, an empty library
  // and project, and an uppercase UUID. update overwrites only the keys a case names, so each row
  // changes just what it tests.
  fw::Reply connect(json overrides = json::object(), std::string window = "main") {
    json args = {{"environmentId", "1B4E28BA-2FA1-11D2-883F-0016D3CCA427"},
                 {"clientId", "codex"},
                 {"libraryId", ""},
                 {"projectId", ""},
                 {"mode", "read"}};
    args.update(overrides);
    return call(std::move(window), "memory_connect", std::move(args));
  }
  std::vector<std::string> methods_received() const {
    std::vector<std::string> methods;
    for (auto& request : received_requests()) methods.push_back(request["method"]);
    return methods;
  }
  // An environment kept by the real stand-in core program; its identifier in canonical form.
  std::string create_environment() {
    core::Core core{
        .core_path = QUORL_STANDIN_DIR "/quorl", .runs = nullptr, .volume = volume_state_};
    auto added = core::run_core_program(core,
                                        {"env", "add", "--name", "记忆", "--region", "us", "--node",
                                         "", "--scale", "system", "--color", "system"},
                                        std::nullopt);
    EXPECT_TRUE(added) << added.error();
    auto state = core::run_core_program(core, {"state", "--json"}, std::nullopt);
    EXPECT_TRUE(state) << state.error();
    return json::parse(*state)["environments"].at(0)["id"];
  }
  // The last core-program run was "memory-profile" for `environment` and Claude Code.
  bool profile_of_last_run_is(const std::string& environment) const {
    // The file named by QUORL_CORE_LOG holds one JSON record per core-program run. Only its last
    // line is read, and the last three argv entries must be exactly memory-profile, the
    // environment and the client id.
    std::ifstream file(std::getenv("QUORL_CORE_LOG"));
    std::string last;
    for (std::string line; std::getline(file, line);) last = line;
    json argv = json::parse(last, nullptr, false)["argv"];
    return argv.is_array() && argv.size() >= 3 &&
           json(std::vector<json>(argv.end() - 3, argv.end())) ==
               json::array({"memory-profile", environment, "claude-code"});
  }
  // One line per core-program run, so a test can show that a refused command ran nothing.
  std::size_t core_runs() const {
    std::ifstream file(std::getenv("QUORL_CORE_LOG"));
    std::size_t lines = 0;
    for (std::string line; std::getline(file, line);) ++lines;
    return lines;
  }

  // Declared before table_, so the language destroys it after the table that was registered with
  // it.
  std::optional<core::Core> core_;
  app::CommandTable table_;
};

TEST_F(MemoryCommandsTest, MemoryCallPassesOnlyWellFormedMethodNamesFromTheMainWindow) {
  install();
  struct Case {
    std::string window;
    std::string method;
    bool passed;
  };
  // The rows pin the filter. Up to 64 ASCII letters and digits pass, and 65 do not. An empty name,
  // an underscore, a blank or non-ASCII bytes are refused. The exact name connectProjectAgent is
  // refused, while a differently cased spelling passes. No name passes from a window other than
  // main.
  const std::vector<Case> cases = {
      {"main", std::string(64, 'a'), true},
      {"main", std::string(65, 'a'), false},
      {"main", "", false},
      {"main", "snake_case", false},
      {"main", "with blank", false},
      {"main", "caf\xC3\xA9", false},
      {"main", "connectProjectAgent", false},
      {"main", "ConnectProjectAgent", true},
      {"main", "Az09", true},
      {"other", "echo", false},
      {"other", "", false},
  };
  std::vector<std::string> expected_passed;
  for (const auto& row : cases) {
    SCOPED_TRACE(row.window + ":" + row.method);
    auto reply = call(row.window, "memory_call", {{"method", row.method}, {"args", json::array()}});
    if (!row.passed) {
      EXPECT_EQ(reply.error(), kUnsupported);
      continue;
    }
    expected_passed.push_back(row.method);
    // The stand-in knows none of these names: its own refusal proves the name reached it.
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), "资料服务不支持此操作：" + row.method);
  }
  // Refused names never reach the service: the log holds exactly the passed names, in row order.
  EXPECT_EQ(methods_received(), expected_passed);
}

TEST_F(MemoryCommandsTest, BridgeTakesOnlyAnArrayAsArgs) {
  install();
  // An object, a string, or null as args, and a missing args key, are all refused by argument
  // parsing. launches() staying empty shows that no service was started for them.
  for (json args : {json::object(), json("x"), json(nullptr)}) {
    auto reply = call("main", "memory_call", {{"method", "echo"}, {"args", args}});
    ASSERT_FALSE(reply);
    EXPECT_TRUE(reply.error().starts_with("invalid args `args` for command `memory_call`"))
        << reply.error();
  }
  auto missing = call("main", "memory_call", {{"method", "echo"}});
  EXPECT_TRUE(missing.error().starts_with("invalid args `args` for command `memory_call`"));
  EXPECT_TRUE(launches().empty());

  auto reply = call("main", "memory_call", {{"method", "echo"}, {"args", json::array()}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, json::array());
  EXPECT_EQ(received_lines(), std::vector<std::string>{R"({"args":[],"id":1,"method":"echo"})"});
}

TEST_F(MemoryCommandsTest, MemoryConnectChecksComeFirstAndTouchNothing) {
  install();
  const std::string environment = create_environment();
  // An uppercased copy of the canonical id. It is later wrapped in braces to show that
  // memory_connect accepts a non-canonical form and sends the canonical one.
  std::string shouted = environment;
  for (char& c : shouted) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // One echo starts the service first, so the counts of runs and methods start from a known point.
  // It also explains why the connect below is request id 2.
  ASSERT_TRUE(call("main", "memory_call", {{"method", "echo"}, {"args", json::array()}}));
  auto runs_before = core_runs();

  struct Case {
    std::string name;
    std::string window;
    json overrides;
    std::string message;
  };
  // The rows pin the order of checks: window first, then mode, then client id, each matched
  // exactly and case-sensitively, and all before the environment id. When a row carries a bad
  // environment id together with an earlier fault, it gets the earlier fault's message.
  const std::vector<Case> cases = {
      {"otherWindow", "other", {{"mode", "bad"}, {"environmentId", "bad"}}, kBadScope},
      {"modeBeforeEnvironment", "main", {{"mode", "write"}, {"environmentId", "bad"}}, kBadScope},
      {"modeIsExact", "main", {{"mode", "Read"}}, kBadScope},
      {"clientIsExact", "main", {{"clientId", "Codex"}, {"environmentId", "bad"}}, kBadScope},
      {"clientUnknown", "main", {{"clientId", "claude"}}, kBadScope},
      {"environmentNotUuid",
       "main",
       {{"environmentId", "not-a-uuid"}},
       std::string(kInvalidEnvironmentId)},
      {"environmentEmpty", "main", {{"environmentId", ""}}, std::string(kInvalidEnvironmentId)},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(connect(row.overrides, row.window).error(), row.message);
  }
  // None of the refused calls ran the core program or sent anything after the first echo.
  EXPECT_EQ(core_runs(), runs_before);
  EXPECT_EQ(methods_received(), std::vector<std::string>{"echo"});

  // A valid call uses the braced uppercase id, the other client id and propose mode. It costs
  // exactly one core run, whose argv carries the canonical lowercase id.
  auto connected = connect(
      {{"environmentId", "{" + shouted + "}"}, {"clientId", "claude-code"}, {"mode", "propose"}});
  ASSERT_TRUE(connected) << connected.error();
  EXPECT_EQ((*connected)["enabled"], true);
  EXPECT_EQ(core_runs(), runs_before + 1);
  EXPECT_TRUE(profile_of_last_run_is(environment));

  // The connect is the second request the service received, hence id 2. Its line is parsed again
  // and compared as a dump, which fixes every field and key, including the absolute
  // profileDirectory taken from the core program.
  auto sent = received_requests().back();
  EXPECT_EQ(sent["id"], 2);
  EXPECT_EQ(sent["method"], "connectProjectAgent");
  json line = json::parse(sent["line"].get<std::string>());
  json request = line["args"].at(0);
  std::string profile = request["profileDirectory"];
  EXPECT_TRUE(profile.starts_with("/")) << profile;
  EXPECT_EQ(line.dump(), json({{"args", json::array({{{"clientId", "claude-code"},
                                                      {"environmentId", environment},
                                                      {"libraryId", ""},
                                                      {"mode", "propose"},
                                                      {"profileDirectory", profile},
                                                      {"projectId", ""}}})},
                               {"id", 2},
                               {"method", "connectProjectAgent"}})
                             .dump());
  // nlohmann's default object keeps keys sorted and dump() is compact. Equality therefore means
  // the bridge sent a compact line with its keys in sorted order.
  EXPECT_EQ(sent["line"].get<std::string>(), line.dump());

  // The grant is kept by the service in the volume.
  auto status = call("main", "memory_call",
                     {{"method", "projectAgentStatus"},
                      {"args", json::array({{{"libraryId", ""},
                                             {"projectId", ""},
                                             {"environmentId", environment},
                                             {"clientId", "claude-code"}}})}});
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ((*status)["enabled"], true);
  EXPECT_EQ((*status)["mode"], "propose");
  // Across the echo, the connect and the status query, exactly one memory-change event was
  // emitted.
  EXPECT_EQ(count_events("memory-change"), 1u);
}

TEST_F(MemoryCommandsTest, MemoryConnectWithoutAVolumeRunsNothing) {
  install();
  // With the volume locked, connect fails with the no-workspace message before any core run or
  // service launch.
  lock_volume();
  auto runs_before = core_runs();
  EXPECT_EQ(connect().error(), std::string(volume::kNoWorkspace));
  EXPECT_EQ(core_runs(), runs_before);
  EXPECT_TRUE(launches().empty());
}

// A core program of our own that prints what each case needs.
class ScriptedCore {
 public:
  ScriptedCore() {
    // The script appends its space-joined arguments to argv in its own folder. It then replays the
    // stdout, stderr and status files, so answer() can change the next run's output without
    // rewriting the script.
    std::ofstream(program()) << "#!/bin/sh\n"
                             << "dir=$(dirname \"$0\")\n"
                             << "printf '%s\\n' \"$*\" >> \"$dir/argv\"\n"
                             << "cat \"$dir/stdout\"\n"
                             << "cat \"$dir/stderr\" >&2\n"
                             << "exit \"$(cat \"$dir/status\")\"\n";
    // owner_all gives the owner read, write and execute permission, which lets the script be run.
    std::filesystem::permissions(program(), std::filesystem::perms::owner_all);
    // Seeds empty output and status 0, so a run before any answer still finds all three files.
    answer("", "", 0);
  }
  std::filesystem::path program() const { return folder_.path() / "core"; }
  void answer(const std::string& stdout_text, const std::string& stderr_text, int status) {
    std::ofstream(folder_.path() / "stdout") << stdout_text;
    std::ofstream(folder_.path() / "stderr") << stderr_text;
    std::ofstream(folder_.path() / "status") << status;
  }

 private:
  // Holds the script and its files, which are removed along with the ScriptedCore.
  TemporaryFolder folder_;
};

TEST_F(MemoryCommandsTest, ProfileFolderMustBeOneJsonStringWithAnAbsolutePath) {
  ScriptedCore core;
  install(core.program());
  struct Case {
    std::string name;
    std::string stdout_text;
    std::string stderr_text;
    int status;
    std::optional<std::string> message;
  };
  // The rows pin the output rule. stdout must be exactly one JSON string, with surrounding
  // whitespace allowed and no byte order mark, object or extra token. A string that parses but is
  // empty or relative gets its own message. A failed run reports part of its stderr text, without
  // the trailing newline.
  const std::vector<Case> cases = {
      {"object", R"({"profileDirectory":"/x"})", "", 0, std::string(kInvalidProfileOutput)},
      {"barePath", "/abs/path", "", 0, std::string(kInvalidProfileOutput)},
      {"trailingText", R"("/abs" x)", "", 0, std::string(kInvalidProfileOutput)},
      {"twoStrings", R"("/a" "/b")", "", 0, std::string(kInvalidProfileOutput)},
      {"byteOrderMark", "\xEF\xBB\xBF\"/abs\"", "", 0, std::string(kInvalidProfileOutput)},
      {"empty", "", "", 0, std::string(kInvalidProfileOutput)},
      {"relative", R"("relative/profile")", "", 0, std::string(kInvalidProfileDirectory)},
      {"emptyString", R"("")", "", 0, std::string(kInvalidProfileDirectory)},
      {"coreFailed", "", "错误：环境不存在\n", 1, "环境不存在"},
      {"paddedString", "  \"/abs/profile\"  \n", "", 0, std::nullopt},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    core.answer(row.stdout_text, row.stderr_text, row.status);
    // The id is given as 32 bare hex digits. Its canonical hyphenated form is what must reach both
    // the core program and the service, as checked below.
    auto reply = connect({{"environmentId", "1b4e28ba2fa111d2883f0016d3cca427"}});
    if (row.message) {
      ASSERT_FALSE(reply) << reply->dump();
      EXPECT_EQ(reply.error(), *row.message);
    } else {
      ASSERT_TRUE(reply) << reply.error();
    }
  }
  // Only the last case reached the service.
  auto sent = received_requests();
  // Only the paddedString row reached the service, because every other row failed on the core
  // program's output first.
  ASSERT_EQ(sent.size(), 1u);
  json request = json::parse(sent[0]["line"].get<std::string>())["args"][0];
  EXPECT_EQ(request["profileDirectory"], "/abs/profile");
  EXPECT_EQ(request["environmentId"], "1b4e28ba-2fa1-11d2-883f-0016d3cca427");
  // The first argv line is the first row's run. It shows memory-profile receiving the canonical id
  // and the default client id.
  std::ifstream argv(core.program().parent_path() / "argv");
  std::string first_run;
  std::getline(argv, first_run);
  EXPECT_EQ(first_run, "memory-profile 1b4e28ba-2fa1-11d2-883f-0016d3cca427 codex");
}

TEST(MemoryEnvironmentIdTest, UsualUuidFormsBecomeCanonical) {
  const std::string canonical = "1b4e28ba-2fa1-11d2-883f-0016d3cca427";
  // The accepted forms are hyphenated in either case, 32 bare hex digits, braced, and prefixed
  // with urn:uuid:. Each one becomes lowercase and hyphenated.
  for (std::string text :
       {"1b4e28ba-2fa1-11d2-883f-0016d3cca427", "1B4E28BA-2FA1-11D2-883F-0016D3CCA427",
        "1b4e28ba2fa111d2883f0016d3cca427", "{1b4e28ba-2fa1-11d2-883f-0016D3CCA427}",
        "urn:uuid:1b4e28ba-2fa1-11d2-883f-0016d3cca427"}) {
    EXPECT_EQ(uuid::canonical(text), canonical) << text;
  }
  // The rejected forms are: empty, one digit short or long, a wrong separator, a misplaced hyphen,
  // a non-hex character, an unbalanced brace, a leading blank, and the urn prefix on the bare
  // form.
  for (std::string text :
       {"", "1b4e28ba-2fa1-11d2-883f-0016d3cca42", "1b4e28ba-2fa1-11d2-883f-0016d3cca4277",
        "1b4e28ba-2fa1-11d2-883f_0016d3cca427", "1b4e28ba2-fa1-11d2-883f-0016d3cca427",
        "g b4e28ba-2fa1-11d2-883f-0016d3cca427", "{1b4e28ba-2fa1-11d2-883f-0016d3cca427",
        " 1b4e28ba-2fa1-11d2-883f-0016d3cca427", "urn:uuid:1b4e28ba2fa111d2883f0016d3cca427"}) {
    EXPECT_EQ(uuid::canonical(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace quorl::memory::testing

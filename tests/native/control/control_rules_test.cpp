// The rules that need no host: reasons, reservations, identifiers, addresses, the run's JSON view
// and where the library must lie.

#include <gtest/gtest.h>

#include <algorithm>

#include <nlohmann/json.hpp>

#include "control/bundle_library_path.h"
#include "control/control_messages.h"
#include "control/open_in_environment.h"
#include "control/protection_reasons.h"
#include "control/reservation.h"
#include "control/run_settlement.h"
#include "control/session_event.h"
#include "control/show_environment.h"
#include "control_fixture.h"
#include "support/uuid.h"

namespace quorl::control::testing {
namespace {

TEST(ControlRules, ProtectionReasonsJoinTextsOrSayNotReady) {
  struct Case {
    const char* value;
    const char* message;
  };
  // Only string entries count, joined with newlines, so the 3 is skipped. The default text
  // replaces the joined result only when it is empty: two empty strings still give one newline,
  // while a single empty string, an empty list, a non-array reasons, or a value without reasons
  // gives the not-ready text.
  const Case cases[] = {
      {R"({"reasons":["A",3,"B"]})", "A\nB"},
      {R"({"reasons":["",""]})", "\n"},
      {R"({"reasons":[""]})", "系统级网络保护尚未就绪。"},
      {R"({"reasons":[]})", "系统级网络保护尚未就绪。"},
      {R"({"reasons":"A"})", "系统级网络保护尚未就绪。"},
      {R"({})", "系统级网络保护尚未就绪。"},
      {R"(null)", "系统级网络保护尚未就绪。"},
      {R"(["A"])", "系统级网络保护尚未就绪。"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(protection_reasons(json::parse(c.value)), c.message) << c.value;
}

TEST(ControlRules, ParseReservationChecksInOrder) {
  const std::string key = kEnvironment;
  const std::string run = "9b2c7e1a-4f3d-4c8e-9a6b-1d2e3f4a5b6c";
  // reply builds a valid reserved response and applies the changes: outcome goes to the top level,
  // null erases an observation member, and any other value sets one.
  auto reply = [&](json changes) {
    json observation = {
        {"phase", "reserved"}, {"workspacePath", "/w"}, {"environmentID", key}, {"runID", run}};
    json response = {{"schema", 1}, {"outcome", "reserved"}, {"observation", observation}};
    for (auto& [path, value] : changes.items()) {
      if (path == "outcome")
        response["outcome"] = value;
      else if (value.is_null())
        response["observation"].erase(path);
      else
        response["observation"][path] = value;
    }
    return response;
  };
  struct Case {
    json changes;
    std::string key;
    std::string message;  // empty: succeeds with the run ID
  };
  // A braced upper-case run ID is accepted and comes back as the lower-case key. The workspace
  // must match exactly, so "/w/" is refused. The nil UUID and a non-string run ID are refused as
  // invalid. An environment ID is compared in canonical form, so the upper-case form without
  // hyphens matches.
  const Case cases[] = {
      {json::object(), key, ""},
      {{{"runID", "{9B2C7E1A-4F3D-4C8E-9A6B-1D2E3F4A5B6C}"}}, key, ""},
      {{{"outcome", "refused"}, {"reasons", {"宿主忙"}}}, key, "宿主忙"},
      {{{"outcome", "refused"}}, key, "系统级网络保护尚未就绪。"},
      {{{"workspacePath", "/w/"}}, key, std::string(kOtherWorkspace)},
      {{{"workspacePath", nullptr}}, key, std::string(kOtherWorkspace)},
      {json::object(), "not-a-uuid", "环境编号无效"},
      {{{"runID", "00000000-0000-0000-0000-000000000000"}}, key, "系统宿主未返回有效运行预留"},
      {{{"runID", 7}}, key, "系统宿主未返回有效运行预留"},
      {{{"phase", "ready"}}, key, "系统宿主返回的运行预留与当前环境不匹配"},
      {{{"environmentID", kOtherEnvironment}}, key, "系统宿主返回的运行预留与当前环境不匹配"},
      {{{"environmentID", "0F8FAD5BD9CB469FA16570867728950E"}}, key, ""},
  };
  for (const auto& c : cases) {
    auto parsed = parse_reservation(reply(c.changes), c.key, "/w");
    if (c.message.empty()) {
      ASSERT_TRUE(parsed) << c.changes << ": " << parsed.error();
      EXPECT_EQ(*parsed, run);
    } else {
      ASSERT_FALSE(parsed) << c.changes;
      EXPECT_EQ(parsed.error(), c.message) << c.changes;
    }
  }
  // A response without an observation refuses with the default reasons.
  auto bare = parse_reservation(json{{"schema", 1}, {"outcome", "no"}}, key, "/w");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error(), "系统级网络保护尚未就绪。");
}

TEST(ControlRules, UuidFormsReadAsTheHyphenatedLowerCaseKey) {
  const std::string key = kEnvironment;
  // Braces, the urn:uuid: prefix in either case, and the 32 digits without hyphens are all
  // accepted and come out lower-cased with hyphens.
  for (const char* form :
       {"0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E",
        "{0f8fad5b-d9cb-469f-a165-70867728950e}", "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e",
        "URN:UUID:0F8FAD5B-D9CB-469F-A165-70867728950E", "0f8fad5bd9cb469fa16570867728950e"})
    EXPECT_EQ(uuid::canonical(form), key) << form;
  // Refused: empty, one digit short, a trailing hyphen, underscores as separators, and a non-hex
  // character.
  for (const char* bad :
       {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5bd9cb-469f-a165-70867728950e-",
        "0f8fad5b_d9cb_469f_a165_70867728950e", "g f8fad5b-d9cb-469f-a165-70867728950e"})
    EXPECT_EQ(uuid::canonical(bad), std::nullopt) << bad;
}

TEST(ControlRules, ShowEnvironmentNeverShows) {
  struct Case {
    std::string id;
    const char* message;
  };
  // Only the 36-character hyphenated shape reaches the not-supported refusal, even a string of 36
  // hyphens; braces, the unhyphenated form, a non-hex digit or an empty id give the invalid-id
  // message.
  const Case cases[] = {
      {kEnvironment, "当前系统还不支持"},
      {"0F8FAD5B-D9CB-469F-A165-70867728950E", "当前系统还不支持"},
      {std::string(36, '-'), "当前系统还不支持"},
      {"0f8fad5bd9cb469fa16570867728950e", "环境编号无效"},
      {"{0f8fad5b-d9cb-469f-a165-70867728950e}", "环境编号无效"},
      {"0f8fad5b-d9cb-469f-a165-70867728950g", "环境编号无效"},
      {"", "环境编号无效"},
  };
  for (const auto& c : cases) {
    auto shown = show_environment(c.id);
    ASSERT_FALSE(shown) << c.id;
    EXPECT_EQ(shown.error(), c.message) << c.id;
  }
}

TEST(ControlRules, OnlyPlainHttpAddressesMayBeOpened) {
  const std::string long_path(4096 - std::string("https://a/").size(), 'x');
  struct Case {
    std::string url;
    bool accepted;
  };
  const Case cases[] = {
      {"https://example.test/a?b=c", true},
      {"http://example.test/", true},
      {"https://例子.测试/路径", true},
      {"https://a/" + long_path, true},
      {"https://a/" + long_path + "x", false},
      {"HTTPS://example.test/", false},
      {"Http://example.test/", false},
      {"ftp://example.test/", false},
      {"https://example.test/a b", false},
      {"https://example.test/a\nb", false},
      {"https://example.test/a\tb", false},
      {"https://example.test/a\u3000b", false},
      {"https://example.test/a\u00a0b", false},
      {"https://example.test/a\u2028b", false},
      {"https://example.test/a\u0085b", false},
      {"https://example.test/a\u009fb", false},
      {"https://example.test/a\x7f"
       "b",
       false},
      {std::string("https://example.test/a\0b", 24), false},
      // A malformed sequence must not hide the line feed after it.
      {"https://example.test/a\xE0\nb", false},
      {"https://example.test/a\xF0\x80\nA", false},
      {"https://", true},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_openable_web_address(c.url), c.accepted) << c.url;
}

TEST(ControlRules, SessionStatusListsItsKeysSorted) {
  EnvironmentRun run{
      .lines = {"正在由 Mac 系统控制宿主核验并启动……"}, .run_id = "r", .phase = RunPhase::Running};
  // Keys come out sorted; a running run that is not yet admitted shows stage 1, with app and ended
  // null.
  EXPECT_EQ(session_status_json(run).dump(),
            R"({"admitted":false,"app":null,"ended":null,"failed":false,)"
            R"("lines":["正在由 Mac 系统控制宿主核验并启动……"],"running":true,"stage":1,)"
            R"("stopping":false})");
  run.ended = "完";
  run.stage = RunStage::Admitted;
  // Stage Admitted is written as 5.
  EXPECT_EQ(session_status_json(run)["ended"], "完");
  EXPECT_EQ(session_status_json(run)["stage"], 5);

  fw::HeadlessApp app({});
  emit_session(app, kEnvironment, run);
  auto events = app.events();
  ASSERT_EQ(events.size(), 1u);
  // The event carries an empty window name, and its payload is the id followed by the session.
  EXPECT_EQ(events[0].window, "");
  EXPECT_EQ(events[0].name, "session");
  EXPECT_TRUE(events[0].payload.dump().starts_with(R"({"id":")" + std::string(kEnvironment) +
                                                   R"(","session":{"admitted")"));
}

// One case of settling a start: the run's phase before settling, what the settlement reports, and
// the expected session and returned status.
struct SettleCase {
  std::string name;
  bool stopping_meanwhile;  // a stop or a lost heartbeat marked the run after the host answered
  Settlement settlement;
  json session;  // the run's SessionStatus afterwards, without its lines
  Status result;
};

TEST(ControlRules, AStartSettlesItsRunAsTheHostAndTheRunSay) {
  const json started = {{"outcome", "started"}};
  const json refused = {{"outcome", "refused"}, {"observation", {{"reasons", {"代理节点不可用"}}}}};
  const std::string not_ready = "系统级网络保护尚未就绪。";
  const std::string cancelled = "启动已取消，系统控制宿主已确认清理。";
  // Builds the expected session in the same sorted key order that session_status_json uses,
  // without lines.
  auto session = [](bool running, bool stopping, bool admitted, bool failed, json ended,
                    int stage) {
    return json{{"admitted", admitted}, {"app", nullptr}, {"ended", ended},      {"failed", failed},
                {"running", running},   {"stage", stage}, {"stopping", stopping}};
  };
  // A live start is admitted at stage 5. A refusal or failure with confirmed clean-up ends the run
  // with the host's reason. A failed clean-up leaves the run running and stopping. A stop
  // meanwhile with confirmed clean-up ends the run with the cancelled text and no failure. A stop
  // meanwhile without clean-up gives up with the not-ready text.
  const SettleCase cases[] = {
      {"started and still live: admitted",
       false,
       {started, true, false, false},
       session(true, false, true, false, nullptr, 5),
       Status{}},
      {"refused, clean-up confirmed",
       false,
       {refused, false, true, true},
       session(false, false, false, true, "代理节点不可用", 1),
       fail("代理节点不可用")},
      {"start failed, clean-up confirmed",
       false,
       {fail("宿主连接中断"), false, true, true},
       session(false, false, false, true, "宿主连接中断", 1),
       fail("宿主连接中断")},
      {"start failed, clean-up failed",
       false,
       {fail("宿主连接中断"), false, true, false},
       session(true, true, false, true, "宿主连接中断", 1),
       fail("宿主连接中断")},
      {"started, stopped meanwhile, clean-up confirmed",
       true,
       {started, true, true, true},
       session(false, false, false, false, cancelled, 1),
       Status{}},
      // Started and still live when asked, but running and stopping once the start settles:
      // given up, never admitted.
      {"started, then stopping before it settled",
       true,
       {started, true, false, false},
       session(true, true, false, true, not_ready, 1),
       fail(not_ready)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EnvironmentRun run{.lines = {"正在由 Mac 系统控制宿主核验并启动……"},
                       .run_id = "r",
                       .phase = c.stopping_meanwhile ? RunPhase::Stopping : RunPhase::Running};
    // settle_run changes the run in place and returns the start's status.
    EXPECT_EQ(settle_run(run, c.settlement), c.result);
    auto status = session_status_json(run);
    status.erase("lines");
    EXPECT_EQ(status, c.session);
    // Admission adds its line; giving up adds none.
    EXPECT_EQ(run.lines.size(), c.session["admitted"] == true ? 2u : 1u);
  }
}

TEST(ControlRules, RegistryLooksUpByteForByteAndByGeneration) {
  RunRegistry registry;
  // Each lock() here is a temporary that ends with its statement, before `locked` takes the
  // registry below.
  registry.lock().insert(kEnvironment, {.run_id = "r1", .phase = RunPhase::Running});
  registry.lock().insert(kOtherEnvironment, {.run_id = "r2", .phase = RunPhase::Stopping});
  registry.lock().insert(kThirdEnvironment, {.run_id = "r3"});
  auto locked = registry.lock();
  // Lookup is byte for byte, so the upper-case form of the id is not found.
  EXPECT_EQ(locked.find("0F8FAD5B-D9CB-469F-A165-70867728950E"), nullptr);
  EXPECT_NE(locked.find_generation(kEnvironment, "r1"), nullptr);
  EXPECT_EQ(locked.find_generation(kEnvironment, "r2"), nullptr);
  // A run is live only when it is running with the same run ID: the stopping r2 is not, and
  // neither is a null record.
  EXPECT_TRUE(is_live_generation(locked.find(kEnvironment), "r1"));
  EXPECT_FALSE(is_live_generation(locked.find(kEnvironment), "r2"));
  EXPECT_FALSE(is_live_generation(locked.find(kOtherEnvironment), "r2"));
  EXPECT_FALSE(is_live_generation(nullptr, "r1"));
  // Inserting under an existing id replaces the record, so there are still three.
  locked.insert(kEnvironment, {.run_id = "r4"});
  EXPECT_EQ(locked.find(kEnvironment)->run_id, "r4");
  EXPECT_EQ(locked.runs().size(), 3u);
}

TEST(ControlRules, RegistryListsRunsToStopWhenClosing) {
  RunRegistry registry;
  registry.lock().insert(kEnvironment, {.run_id = "r1", .phase = RunPhase::Running});
  registry.lock().insert(kOtherEnvironment, {.run_id = "r2", .phase = RunPhase::Stopping});
  registry.lock().insert(kThirdEnvironment, {.run_id = "r3"});
  // Running and stopping runs are listed and the record without a phase is not; the order is not
  // fixed, so both sides are sorted.
  auto ids = registry.active_environment_ids();
  std::sort(ids.begin(), ids.end());
  std::vector<std::string> expected = {kEnvironment, kOtherEnvironment};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ids, expected);
}

class ControlBundlePath : public ::testing::Test {
 protected:
  // Creates <contents>/MacOS and <contents>/Frameworks under the given parent and returns the
  // MacOS folder as the executable's folder.
  fs::path make_bundle(const fs::path& contents_parent, const std::string& contents = "Contents") {
    fs::path macos = contents_parent / contents / "MacOS";
    fs::create_directories(macos);
    fs::create_directories(contents_parent / contents / "Frameworks");
    return macos;
  }
  TemporaryFolder folder_;
};

TEST_F(ControlBundlePath, RefusesWhatIsNotACompleteBundle) {
  const fs::path root = folder_.path();
  fs::path good = make_bundle(root / "Quorl.app");
  // Only the good bundle gets a library file.
  write_file(good.parent_path() / "Frameworks" / std::string(kControlLibraryName), "x");
  fs::path no_app = make_bundle(root / "Quorl");
  fs::path dot_app = make_bundle(root / ".app");
  fs::path wrong_case = make_bundle(root / "Quorl.APP");
  fs::path not_contents = make_bundle(root / "Other.app", "contents");
  fs::path missing = make_bundle(root / "Missing.app");
  fs::path folder_library = make_bundle(root / "Folder.app");
  fs::create_directories(folder_library.parent_path() / "Frameworks" /
                         std::string(kControlLibraryName));
  fs::create_directories(root / "Linked.app" / "Contents" / "MacOS");
  fs::create_directory_symlink(good.parent_path() / "Frameworks",
                               root / "Linked.app" / "Contents" / "Frameworks");
  fs::path linked_file = make_bundle(root / "LinkedFile.app");
  fs::create_symlink(good.parent_path() / "Frameworks" / std::string(kControlLibraryName),
                     linked_file.parent_path() / "Frameworks" / std::string(kControlLibraryName));

  struct Case {
    fs::path executable_dir;
    std::string message;  // empty: found
  };
  // A trailing slash is accepted; an empty path or one with no bundle above it is refused. The
  // bundle must end in ".app" exactly, with a name before it and a folder named exactly
  // "Contents". The library must be a regular file, reached through no symlink on itself or on
  // Frameworks.
  const Case cases[] = {
      {good, ""},
      {good.string() + "/", ""},
      {"", "无法确定当前客户端位置"},
      {"/", "客户端应用包结构不完整"},
      {"/MacOS", "客户端应用包结构不完整"},
      {no_app, "原生系统控制须从完整 Mac 应用包运行。"},
      {dot_app, "原生系统控制须从完整 Mac 应用包运行。"},
      {wrong_case, "原生系统控制须从完整 Mac 应用包运行。"},
      {not_contents, "原生系统控制须从完整 Mac 应用包运行。"},
      {missing, "安装包缺少原生系统控制组件，请安装完整的 Mac 候选包。"},
      {folder_library, "安装包缺少原生系统控制组件，请安装完整的 Mac 候选包。"},
      {root / "Linked.app" / "Contents" / "MacOS", "原生控制组件不能经符号链接载入。"},
      {linked_file, "原生控制组件不能经符号链接载入。"},
  };
  for (const auto& c : cases) {
    auto path = bundle_library_path(c.executable_dir);
    if (c.message.empty()) {
      ASSERT_TRUE(path) << c.executable_dir << ": " << path.error();
      EXPECT_EQ(path->filename(), kControlLibraryName);
    } else {
      ASSERT_FALSE(path) << c.executable_dir;
      EXPECT_EQ(path.error(), c.message) << c.executable_dir;
    }
  }
}

TEST_F(ControlBundlePath, AFolderNamedAppAboveTheBundleTakesNoPart) {
  // Only the names of Contents and of the bundle count; the executable's own folder may be
  // named anything.
  fs::path bundle = folder_.path() / "x.app" / "Quorl.app";
  fs::create_directories(bundle / "Contents" / "Helpers");
  fs::create_directories(bundle / "Contents" / "Frameworks");
  write_file(bundle / "Contents" / "Frameworks" / std::string(kControlLibraryName), "x");
  // The executable sits in Helpers instead of MacOS and is still accepted.
  EXPECT_TRUE(bundle_library_path(bundle / "Contents" / "Helpers"));
}

}  // namespace
}  // namespace quorl::control::testing

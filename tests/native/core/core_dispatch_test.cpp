/*
 * Checks how the core commands reach the core program. One test looks up each name that
 * register_core_commands puts into a CommandTable, with its Sync or Async mode. The CoreDispatch
 * fixture sends calls through a HeadlessApp whose handler is invoke_dispatch over that table, with
 * the recorder program as the core. A TestWorkspace built inside a test fills the shared test
 * volume so the runner will start the recorder; its answer files set the output, and its calls()
 * log shows the argv and standard input of each run.
 */
#include "core/core_commands.h"

#include <fstream>

#include <gtest/gtest.h>

#include "app/dispatch.h"
#include "core/backup_command.h"
#include "core/folder_commands.h"
#include "framework/headless/headless_app.h"
#include "test_workspace.h"

namespace quorl::core {
namespace {

using json = nlohmann::json;

TEST(CoreCommandTable, RegistersEveryCommandWithItsWayOfRunning) {
  app::CommandTable table;
  const Core core = test::recorder_core();
  register_core_commands(table, core);
  const std::pair<const char*, app::Run> expected[] = {
      {"node_add", app::Run::Sync},         {"node_edit", app::Run::Sync},
      {"node_remove", app::Run::Sync},      {"node_auth", app::Run::Sync},
      {"node_check", app::Run::Async},      {"node_import", app::Run::Async},
      {"node_import_qr", app::Run::Async},  {"env_add", app::Run::Sync},
      {"env_edit", app::Run::Sync},         {"env_copy", app::Run::Sync},
      {"env_remove", app::Run::Sync},       {"env_quick", app::Run::Async},
      {"platform_save", app::Run::Sync},    {"platform_remove", app::Run::Sync},
      {"channel_save", app::Run::Sync},     {"channel_remove", app::Run::Sync},
      {"backup", app::Run::Async},          {"core_set", app::Run::Sync},
      {"chrome_prepare", app::Run::Async},  {"diagnostics_export", app::Run::Async},
      {"prepare_folder", app::Run::Sync},   {"open_folder", app::Run::Sync},
      {"vault_has_notice", app::Run::Sync},
  };
  for (const auto& [name, run] : expected) {
    const app::Command* command = table.find(name);
    // ASSERT returns from the test, so a missing name is reported and the names after it go
    // unchecked.
    ASSERT_NE(command, nullptr) << name;
    EXPECT_EQ(command->run, run) << name;
  }
  // Owned elsewhere.
  EXPECT_EQ(table.find("state"), nullptr);
  // Both names are in the client's full table, so some other part of that table must register
  // them.
  EXPECT_EQ(table.find("open_in_environment"), nullptr);
}

// The whole road from a page's call: the dispatcher takes the arguments by key, the body runs
// the recorder as the core program.
class CoreDispatch : public ::testing::Test {
 protected:
  // data_ is declared before app_, so the folder exists when it becomes the app's data folder,
  // where vault_has_notice looks for its notice file.
  CoreDispatch() : app_({.app_data_dir = data_.path()}) {
    register_core_commands(table_, core_);
    // The handler reads table_ through this at call time, after the constructor body has filled
    // it.
    app_.set_handler(
        [this](fw::Request&& request) { return app::invoke_dispatch(table_, std::move(request)); });
  }
  fw::Reply call(std::string command, json args) {
    return app_.call("main", std::move(command), std::move(args));
  }

  test::TemporaryFolder data_;
  const Core core_ = test::recorder_core();
  app::CommandTable table_;
  fw::HeadlessApp app_;
};

TEST_F(CoreDispatch, TakesArgumentsByKeyInTableOrder) {
  test::TestWorkspace workspace;
  // The runner trims the trailing line feed from standard output, so the reply is the text alone.
  workspace.answer("stdout", "已添加\n");
  json node{{"name", "n"},  {"region", "r"},   {"kind", "http"},  {"host", "h"},
            {"port", "80"}, {"username", "u"}, {"password", "p"}, {"extra", 1}};
  EXPECT_EQ(call("node_add", node), fw::Reply(json("已添加")));

  // The copy has two faults, port and password, but only port is reported because it is taken
  // first in table order.
  auto wrong = node;
  wrong["port"] = 8080;
  wrong.erase("password");
  EXPECT_EQ(call("node_add", wrong),
            fw::Reply(fail("invalid args `port` for command `node_add`: invalid type: integer "
                           "`8080`, expected a string")));
  EXPECT_EQ(call("node_check", json::object()),
            fw::Reply(fail("invalid args `id` for command `node_check`: command node_check "
                           "missing required key id")));

  // Only the first call ran the program.
  auto calls = workspace.calls();
  ASSERT_EQ(calls.size(), 1u);
  // The password travels as "-" in argv and its value on standard input, and the extra key never
  // appears.
  EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"node", "add", "--name", "n", "--region", "r",
                                                     "--kind", "http", "--host", "h", "--port",
                                                     "80", "--username", "u", "--password", "-"}));
  // The runner appends a line feed to the input it hands over.
  EXPECT_EQ(calls[0].stdin_text, "p\n");
}

TEST_F(CoreDispatch, AnswersTextNullAndBooleans) {
  test::TestWorkspace workspace;
  workspace.answer("stdout", "ok\n");
  EXPECT_EQ(call("chrome_prepare", json::object()), fw::Reply(json("ok")));
  EXPECT_EQ(call("backup",
                 {{"action", "Export"}, {"environment", "e"}, {"argument", ""}, {"folder", ""}}),
            fw::Reply(fail(std::string(kInvalidBackupAction))));

  // No notice file exists yet; writing one in the data folder turns the answer to true.
  EXPECT_EQ(call("vault_has_notice", json::object()), fw::Reply(json(false)));
  std::ofstream(data_.path() / "pending-device-revocation") << "x";
  EXPECT_EQ(call("vault_has_notice", json::object()), fw::Reply(json(true)));

  EXPECT_EQ(call("open_folder", {{"path", (data_.path() / "none").string()}}),
            fw::Reply(fail(std::string(kFolderMissing))));
  // Only a key named paths is given, so argument taking fails and the reply is a failure.
  EXPECT_FALSE(call("prepare_folder", {{"paths", "x"}}));
}

TEST_F(CoreDispatch, RefusesCoreCommandsWhileLocked) {
  // No TestWorkspace is alive here, so the volume is empty and the runner refuses before starting
  // anything.
  EXPECT_EQ(call("env_copy", {{"id", "e"}}), fw::Reply(fail(std::string(volume::kNoWorkspace))));
}

}  // namespace
}  // namespace quorl::core

/*
 * Checks the core command wrappers by the argument words and standard input they hand to the core
 * program, as a TestWorkspace records them. A table of CommandCase entries calls each wrapper
 * through recorder_core, with a canned stdout answer, and compares the single recorded call with
 * the expected argv and stdin. A second table checks inputs that a wrapper must refuse before
 * anything runs. The last tests cover how a failed run's error text comes back, and how the
 * diagnostics export names its file from the clock and the process id.
 */
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <limits>
#include <regex>

#include <gtest/gtest.h>

#include "core/backup_command.h"
#include "core/diagnostics_export.h"
#include "core/environment_commands.h"
#include "core/node_commands.h"
#include "core/platform_commands.h"
#include "core/preparation_commands.h"
#include "test_workspace.h"

namespace quorl::core {
namespace {

using test::outcome;
using test::TestWorkspace;
using Words = std::vector<std::string>;

// One golden case. name labels the generated test, call invokes the wrapper under test, and argv
// and stdin_text are what the single recorded run must show.
struct CommandCase {
  const char* name;
  std::function<Result<std::string>(const Core&)> call;
  Words argv;
  std::optional<std::string> stdin_text;  // none: the null device
};
// gtest finds this overload by argument-dependent lookup and prints only the case name. Without
// it, gtest would dump the struct's bytes, because the std::function member has no printer.
void PrintTo(const CommandCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandArguments : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandArguments, RunsTheCoreProgramWithTheseWords) {
  const auto& c = GetParam();
  TestWorkspace workspace;
  // The answer is padded with spaces and a newline, so the expected "ok: 完成" shows that the
  // wrapper trims the program's stdout.
  workspace.answer("stdout", " 完成 \n");

  EXPECT_EQ(outcome(c.call(test::recorder_core())), "ok: 完成");
  auto calls = workspace.calls();
  // Each wrapper must start the core program exactly once.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].argv, c.argv);
  if (c.stdin_text) {
    EXPECT_EQ(calls[0].stdin_text, *c.stdin_text);
  } else {
    // A null recorded stdin means the run was given the null device; it is streamed into the
    // failure message for inspection.
    EXPECT_TRUE(calls[0].stdin_text.is_null()) << calls[0].stdin_text;
  }
}

// The username is empty here, so the plain add case passes no password even though one is set.
const NodeFields kNode{.name = "香港 1",
                       .region = "HK",
                       .kind = "socks5",
                       .host = "10.0.0.1",
                       .port = "1080",
                       .username = "",
                       .password = "secret"};
const EnvironmentFields kEnv{.name = "工作",
                             .region = "US",
                             .node = "n1",
                             .locale = "en-US",
                             .window = "1280x800",
                             .scale = "1",
                             .color = "dark"};

// Copies value, applies change to the copy and returns it, so a case can vary one constant without
// touching the shared one.
template <class T, class Change>
T with(T value, Change change) {
  change(value);
  return value;
}

// Every command line the client builds, one case per rule of its command.
INSTANTIATE_TEST_SUITE_P(
    Golden, CommandArguments,
    ::testing::Values(
        CommandCase{"NodeAddWithoutUsernamePassesNoPassword",
                    [](auto& core) { return node_add(core, kNode); },
                    {"node", "add", "--name", "香港 1", "--region", "HK", "--kind", "socks5",
                     "--host", "10.0.0.1", "--port", "1080"}},
        CommandCase{"NodeAddWithUsernameEmptyPassword",
                    [](auto& core) {
                      // A username of one space counts as present: it is passed untrimmed, so the
                      // password goes by "-" and stdin carries the empty password plus a newline.
                      return node_add(core, with(kNode, [](auto& n) {
                                        n.username = " ";
                                        n.password = "";
                                      }));
                    },
                    {"node", "add", "--name", "香港 1", "--region", "HK", "--kind", "socks5",
                     "--host", "10.0.0.1", "--port", "1080", "--username", " ", "--password",
                     "-"},
                    "\n"},
        CommandCase{"NodeAddEmptyValuesStay",
                    [](auto& core) {
                      // The designated initializer leaves the other fields empty, and each empty
                      // value is still passed as its own empty word. The password reaches stdin
                      // untrimmed as " p w " plus a newline.
                      return node_add(core, {.username = "u", .password = " p w "});
                    },
                    {"node", "add", "--name", "", "--region", "", "--kind", "", "--host", "",
                     "--port", "", "--username", "u", "--password", "-"},
                    " p w \n"},
        CommandCase{"NodeEdit", [](auto& core) { return node_edit(core, "n1", " a ", ""); },
                    {"node", "edit", "n1", "--name", " a ", "--region", ""}},
        CommandCase{"NodeRemove", [](auto& core) { return node_remove(core, "n1"); },
                    {"node", "remove", "n1"}},
        CommandCase{"NodeAuthNone",
                    [](auto& core) {
                      // In none mode, the value and username are ignored and only --none is
                      // passed.
                      return node_auth(core, {.id = "n1", .mode = "none", .value = "v",
                                              .username = "u"});
                    },
                    {"node", "auth", "n1", "--none"}},
        CommandCase{"NodeAuthPasswordUntrimmed",
                    [](auto& core) {
                      // In password mode, an empty username is still passed as an empty word, and
                      // the password goes untrimmed through stdin.
                      return node_auth(core, {.id = "n1", .mode = "password", .value = " pw ",
                                              .username = ""});
                    },
                    {"node", "auth", "n1", "--username", "", "--password", "-"},
                    " pw \n"},
        CommandCase{"NodeAuthLinkTrimmed",
                    [](auto& core) {
                      return node_auth(core, {.id = "n1", .mode = "link",
                                              .value = " \n ss://x \n", .username = "u"});
                    },
                    {"node", "auth", "n1", "--link", "-"},
                    "ss://x\n"},
        CommandCase{"NodeAuthQr",
                    [](auto& core) {
                      // In qr mode, the image path goes as an argument exactly as given, leading
                      // space included, and stdin stays the null device.
                      return node_auth(core, {.id = "n1", .mode = "qr", .value = " /p q.png",
                                              .username = "u"});
                    },
                    {"node", "auth", "n1", "--qr", " /p q.png"}},
        CommandCase{"NodeCheckTwoWords", [](auto& core) { return node_check(core, "n1"); },
                    {"check", "n1"}},
        CommandCase{"NodeImportBlankNameEmptyRegion",
                    [](auto& core) { return node_import(core, "   ", "", " vless://y\n"); },
                    {"node", "import", "--link", "-"},
                    "vless://y\n"},
        CommandCase{"NodeImportTrimmedNameBlankRegion",
                    [](auto& core) { return node_import(core, "\xE3\x80\x80名\t", " ", " "); },
                    {"node", "import", "--name", "名", "--region", " ", "--link", "-"},
                    "\n"},
        CommandCase{"NodeImportQr",
                    [](auto& core) { return node_import_qr(core, " n ", "JP", "/tmp/q.png"); },
                    {"node", "import", "--name", "n", "--region", "JP", "--qr", "/tmp/q.png"}},
        CommandCase{"EnvAddAllOptions", [](auto& core) { return env_add(core, kEnv); },
                    {"env", "add", "--name", "工作", "--region", "US", "--node", "n1",
                     "--scale", "1", "--color", "dark", "--locale", "en-US", "--window",
                     "1280x800"}},
        CommandCase{"EnvAddLeavesOutEmptyLocaleAndWindow",
                    [](auto& core) {
                      // Add passes an empty node as --node with an empty word, but leaves out the
                      // --locale and --window options entirely when their values are empty.
                      return env_add(core, with(kEnv, [](auto& e) {
                                       e.node = e.locale = e.window = "";
                                     }));
                    },
                    {"env", "add", "--name", "工作", "--region", "US", "--node", "", "--scale",
                     "1", "--color", "dark"}},
        CommandCase{"EnvEditSeventeenWords",
                    [](auto& core) {
                      // Edit differs from add. An empty node becomes "none", empty locale and
                      // window are still passed, and locale and window come before scale and
                      // color, giving seventeen words.
                      return env_edit(core, "e1", with(kEnv, [](auto& e) {
                                        e.node = e.locale = e.window = "";
                                      }));
                    },
                    {"env", "edit", "e1", "--name", "工作", "--region", "US", "--node", "none",
                     "--locale", "", "--window", "", "--scale", "1", "--color", "dark"}},
        CommandCase{"EnvEditKeepsNode", [](auto& core) { return env_edit(core, "e1", kEnv); },
                    {"env", "edit", "e1", "--name", "工作", "--region", "US", "--node", "n1",
                     "--locale", "en-US", "--window", "1280x800", "--scale", "1", "--color",
                     "dark"}},
        CommandCase{"EnvCopy", [](auto& core) { return env_copy(core, "e1"); },
                    {"env", "copy", "e1"}},
        CommandCase{"EnvRemove", [](auto& core) { return env_remove(core, "e1"); },
                    {"env", "remove", "e1"}},
        CommandCase{"EnvQuickNodeWins",
                    [](auto& core) {
                      // A chosen node wins over both link and image, which are dropped. The name
                      // is trimmed from " q " to "q".
                      return env_quick(core, {.name = " q ", .link = "ss://l", .image = "/i.png",
                                              .node = "n1"});
                    },
                    {"env", "quick", "--name", "q", "--node", "n1"}},
        CommandCase{"EnvQuickImageBeforeLink",
                    [](auto& core) {
                      // With no node, an image is used before a link, and the empty name is left
                      // out.
                      return env_quick(core, {.name = "", .link = "ss://l", .image = "/i.png"});
                    },
                    {"env", "quick", "--qr", "/i.png"}},
        CommandCase{"EnvQuickBlankLinkAndName",
                    [](auto& core) { return env_quick(core, {.name = " \t", .link = " \n "}); },
                    {"env", "quick", "--link", "-"},
                    "\n"},
        CommandCase{"PlatformAdd",
                    [](auto& core) { return platform_save(core, "", "P", "https://p"); },
                    {"platform", "add", "--name", "P", "--url", "https://p"}},
        CommandCase{"PlatformEditBlankId",
                    [](auto& core) { return platform_save(core, " ", "", ""); },
                    {"platform", "edit", " ", "--name", "", "--url", ""}},
        CommandCase{"PlatformRemove", [](auto& core) { return platform_remove(core, "p1"); },
                    {"platform", "remove", "p1"}},
        CommandCase{"ChannelAdd",
                    [](auto& core) {
                      // With no id, the save becomes channel add. The note passes untrimmed.
                      return channel_save(core, {.name = "C", .platform = "p1",
                                                 .environment = "e1", .note = " n "});
                    },
                    {"channel", "add", "--name", "C", "--platform", "p1", "--env", "e1",
                     "--note", " n "}},
        CommandCase{"ChannelEdit",
                    [](auto& core) {
                      // With an id, the save becomes channel edit, with the id after the verb. An
                      // empty note is still passed.
                      return channel_save(core, {.id = "c1", .name = "C", .platform = "p1",
                                                 .environment = "e1", .note = ""});
                    },
                    {"channel", "edit", "c1", "--name", "C", "--platform", "p1", "--env", "e1",
                     "--note", ""}},
        CommandCase{"ChannelRemove", [](auto& core) { return channel_remove(core, "c1"); },
                    {"channel", "remove", "c1"}},
        CommandCase{"BackupCreate",
                    [](auto& core) {
                      // Create takes only the environment; argument and folder are ignored.
                      return backup(core, {.action = "create", .environment = "e1",
                                           .argument = "a", .folder = "f"});
                    },
                    {"backup", "create", "e1"}},
        CommandCase{"BackupArchive",
                    [](auto& core) {
                      // Archive likewise passes only the environment.
                      return backup(core, {.action = "archive", .environment = "e1"});
                    },
                    {"backup", "archive", "e1"}},
        CommandCase{"BackupDelete",
                    [](auto& core) {
                      // Delete passes the backup argument but not the folder.
                      return backup(core, {.action = "delete", .environment = "e1",
                                           .argument = "b1", .folder = "f"});
                    },
                    {"backup", "delete", "e1", "b1"}},
        CommandCase{"BackupImport",
                    [](auto& core) {
                      // Import passes the package path after the environment.
                      return backup(core, {.action = "import", .environment = "e1",
                                           .argument = "/b.pkg"});
                    },
                    {"backup", "import", "e1", "/b.pkg"}},
        CommandCase{"BackupRestore",
                    [](auto& core) {
                      // Restore passes the backup id after the environment.
                      return backup(core, {.action = "restore", .environment = "e1",
                                           .argument = "b1"});
                    },
                    {"backup", "restore", "e1", "b1"}},
        CommandCase{"BackupExportEncrypted",
                    [](auto& core) {
                      // The action "export" maps to the verb export-encrypted and passes both the
                      // backup id and the folder.
                      return backup(core, {.action = "export", .environment = "e1",
                                           .argument = "b1", .folder = "/out"});
                    },
                    {"backup", "export-encrypted", "e1", "b1", "/out"}},
        CommandCase{"CoreSet", [](auto& core) { return core_set(core, "/opt/sing-box"); },
                    {"core", "set", "/opt/sing-box"}},
        CommandCase{"ChromePrepare", [](auto& core) { return chrome_prepare(core); },
                    {"chrome", "prepare"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A case whose wrapper must fail with message without running the core program.
struct RefusalCase {
  const char* name;
  std::function<Result<std::string>(const Core&)> call;
  std::string_view message;
};
void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandRefusal : public ::testing::TestWithParam<RefusalCase> {};

// The failure must be decided from the input alone, so the workspace records no call at all.
TEST_P(CommandRefusal, RefusesBeforeRunningAnything) {
  const auto& c = GetParam();
  TestWorkspace workspace;
  // Results are compared through outcome so that success and failure render as the same kind of
  // text.
  EXPECT_EQ(outcome(c.call(test::recorder_core())), outcome(fail(std::string(c.message))));
  EXPECT_TRUE(workspace.calls().empty());
}

// Auth modes and backup actions are matched exactly: no case folding and no trimming. The verb
// export-encrypted is not itself an accepted action. A diagnostics folder must be absolute, and an
// empty one counts as relative.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandRefusal,
    ::testing::Values(
        RefusalCase{"AuthModeCaseMatters",
                    [](auto& core) { return node_auth(core, {.id = "n", .mode = "QR"}); },
                    kInvalidAuthMode},
        RefusalCase{"AuthModeNotTrimmed",
                    [](auto& core) { return node_auth(core, {.id = "n", .mode = "none "}); },
                    kInvalidAuthMode},
        RefusalCase{"AuthModeCapitalised",
                    [](auto& core) { return node_auth(core, {.id = "n", .mode = "Password"}); },
                    kInvalidAuthMode},
        RefusalCase{"BackupActionCaseMatters",
                    [](auto& core) { return backup(core, {.action = "Export"}); },
                    kInvalidBackupAction},
        RefusalCase{"BackupEncryptedWordIsNotAnAction",
                    [](auto& core) { return backup(core, {.action = "export-encrypted"}); },
                    kInvalidBackupAction},
        RefusalCase{"DiagnosticsRelative",
                    [](auto& core) { return diagnostics_export(core, "tmp"); },
                    kRelativeDiagnosticsFolder},
        RefusalCase{"DiagnosticsEmpty", [](auto& core) { return diagnostics_export(core, ""); },
                    kRelativeDiagnosticsFolder}),
    [](const auto& info) { return std::string(info.param.name); });

// A non-zero exit with this stderr comes back as "error: 节点不存在" in outcome, both from a plain
// command and from the diagnostics export.
TEST(CoreCommands, FailureOfTheRunPassesUnchanged) {
  TestWorkspace workspace;
  workspace.answer("stderr", "错误：节点不存在\n");
  workspace.answer("exit", "1");
  EXPECT_EQ(outcome(node_remove(test::recorder_core(), "n")), "error: 节点不存在");
  // The diagnostics export reports the run's failure rather than its own success message.
  EXPECT_EQ(outcome(diagnostics_export(test::recorder_core(), "/tmp")), "error: 节点不存在");
}

TEST(DiagnosticsExport, NamesTheFileInsideTheFolder) {
  TestWorkspace workspace;
  workspace.answer("stdout", "written somewhere\n");
  // A folder ending in a slash still yields a single slash before the file name.
  auto first = diagnostics_export(test::recorder_core(), "/tmp/");
  auto second = diagnostics_export(test::recorder_core(), "/var/diag");
  ASSERT_TRUE(first && second) << outcome(first) << outcome(second);

  auto calls = workspace.calls();
  ASSERT_EQ(calls.size(), 2u);
  // The process id is the fixed part of the name; the nanosecond stamp varies, so the pattern
  // matches it as digits.
  std::string pid = std::to_string(::getpid());
  EXPECT_TRUE(std::regex_match(calls[0].argv.at(2),
                               std::regex("/tmp/Quorl-diagnostics-[0-9]+-" + pid + "\\.json")))
      << calls[0].argv.at(2);
  EXPECT_TRUE(std::regex_match(calls[1].argv.at(2),
                               std::regex("/var/diag/Quorl-diagnostics-[0-9]+-" + pid + "\\.json")))
      << calls[1].argv.at(2);
  EXPECT_EQ(calls[0].argv.at(0), "diagnostics");
  EXPECT_EQ(calls[0].argv.at(1), "export");
  // The success message names the full path that was passed, not the program's stdout.
  EXPECT_EQ(*first, "已导出本地诊断摘要：" + calls[0].argv.at(2));
  // The test expects the nanosecond stamp to differ between two exports in the same process, so
  // the two names do not collide.
  EXPECT_NE(std::filesystem::path(calls[0].argv.at(2)).filename(),
            std::filesystem::path(calls[1].argv.at(2)).filename());
}

TEST(DiagnosticsExport, FileNameFromTheClock) {
  // The stamp is the whole clock reading in nanoseconds, seconds times 10^9 plus nanoseconds,
  // followed by the pid. Zero seconds and 7 ns give 7.
  EXPECT_EQ(outcome(diagnostics_file_name({.tv_sec = 0, .tv_nsec = 7}, 42)),
            "ok: Quorl-diagnostics-7-42.json");
  // 1,700,000,000 s and 5 ns give 1700000000000000005. The next case exceeds 64 bits, so the name
  // must be formed without overflowing.
  EXPECT_EQ(outcome(diagnostics_file_name({.tv_sec = 1'700'000'000, .tv_nsec = 5}, 1)),
            "ok: Quorl-diagnostics-1700000000000000005-1.json");
  // Beyond 64 bits of nanoseconds.
  EXPECT_EQ(outcome(diagnostics_file_name(
                {.tv_sec = std::numeric_limits<time_t>::max(), .tv_nsec = 999'999'999}, 9)),
            "ok: Quorl-diagnostics-9223372036854775807999999999-9.json");
  // A clock reading before the epoch is refused with kClockBeforeEpoch rather than producing a
  // name.
  EXPECT_EQ(outcome(diagnostics_file_name({.tv_sec = -1, .tv_nsec = 0}, 9)),
            outcome(fail(std::string(kClockBeforeEpoch))));
}

}  // namespace
}  // namespace quorl::core

/*
 * Exercises run_core_program against the recorder program. Most tests make a TestWorkspace, write
 * the recorder's answer files, run, and compare either the Result through outcome() or the argv
 * and input the recorder logged. The parameterised cases fix how output becomes an answer: trimmed
 * standard output on success, and a message built from standard error on a non-zero exit or a
 * signal. The other tests cover refusal on an empty or expired volume, programs that cannot start,
 * input handling, large output on both pipes, a program that closes its input, and the volume
 * guard held during a run.
 */
#include "core/core_runner.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>

#include <gtest/gtest.h>

#include "common/eventually.h"
#include "common/finishes_within.h"
#include "common/ready_within.h"
#include "test_workspace.h"

namespace quorl::core {
namespace {

using test::outcome;
using test::TestWorkspace;
using namespace std::chrono_literals;

// One recorder setup and its expected Result. A signal of 0 means the recorder ends by its exit
// status alone.
struct OutputCase {
  const char* name;
  std::string stdout_bytes;
  std::string stderr_bytes;
  int exit_status;
  int signal;
  Result<std::string> expected;
};
// gtest prints only the case name, not the raw output bytes, when a case fails.
void PrintTo(const OutputCase& c, std::ostream* out) {
  *out << c.name;
}

class RunnerOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(RunnerOutput, TurnsOutputIntoAnswer) {
  const auto& c = GetParam();
  TestWorkspace workspace;
  workspace.answer("stdout", c.stdout_bytes);
  workspace.answer("stderr", c.stderr_bytes);
  // Exit and signal files are always written; the recorder reads "0" for signal as no signal.
  workspace.answer("exit", std::to_string(c.exit_status));
  workspace.answer("signal", std::to_string(c.signal));

  EXPECT_EQ(outcome(run_core_program(test::recorder_core(), {"state"}, std::nullopt)),
            outcome(c.expected));
}

// The cases show these rules. On success standard error is ignored; on failure standard output is
// ignored, as in MarkerRemoved and SilentFailureIsEmpty. Blank lines are dropped, and a line made
// of the space in IdeographicSpaceLineIsBlank counts as blank. The marker is removed from the
// start of the first kept line, as often as it repeats there, and stays anywhere else. A CR before
// LF goes, while a lone CR stays. A signal fails the run even with exit status 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunnerOutput,
    ::testing::Values(
        OutputCase{"TrimmedStdout", "  T\n", "", 0, 0, "T"},
        OutputCase{"StdoutTrimsIdeographicSpace", "\xE3\x80\x80T U\xE3\x80\x80\n", "", 0, 0, "T U"},
        OutputCase{"InvalidUtf8Replaced",
                   "\xFF"
                   "a \n",
                   "", 0, 0,
                   "\xEF\xBF\xBD"
                   "a"},
        OutputCase{"StderrIgnoredOnSuccess", "fine", "warning\n", 0, 0, "fine"},
        OutputCase{"EmptySuccess", "", "", 0, 0, ""},
        OutputCase{"MarkerRemoved", "out", "错误：M\n", 1, 0, fail("M")},
        OutputCase{"BlankLinesDroppedMarkerTwice", "", "\n   \n错误：错误：A\r\n\nB", 1, 0,
                   fail("A\nB")},
        OutputCase{"MarkerOnLaterLineStays", "", "X\n错误：Y\n", 1, 0, fail("X\n错误：Y")},
        OutputCase{"MarkerAfterBlankStays", "", " 错误：M", 1, 0, fail(" 错误：M")},
        OutputCase{"MarkerOnlyLeavesNothing", "", "错误：\n", 1, 0, fail("")},
        OutputCase{"LinesKeepOwnBlanks", "", "  a  \n\tb\n", 2, 0, fail("  a  \n\tb")},
        OutputCase{"LoneCarriageReturnStays", "", "a\rb\nc\r", 1, 0, fail("a\rb\nc\r")},
        OutputCase{"IdeographicSpaceLineIsBlank", "", "\xE3\x80\x80\nM\n", 1, 0, fail("M")},
        OutputCase{"InvalidUtf8InMessage", "", "\xC3(\n", 1, 0, fail("\xEF\xBF\xBD(")},
        OutputCase{"SilentFailureIsEmpty", "ignored", "", 3, 0, fail("")},
        OutputCase{"EndedBySignal", "", "dying\n", 0, SIGKILL, fail("dying")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Runner, RefusesWithoutUsableWorkspaceAndStartsNothing) {
  // Without a TestWorkspace the volume is empty.
  EXPECT_EQ(outcome(run_core_program(test::recorder_core(), {"state"}, std::nullopt)),
            outcome(fail(std::string(volume::kNoWorkspace))));

  // Filled, but past its grace deadline.
  test::TemporaryFolder root;
  // The grace deadline is the current moment, so it has passed by the time of the run.
  ASSERT_TRUE(test::test_volume().fill({.root = root.path(),
                                        .grace_deadline = volume::monotonic_now(),
                                        .device = *volume::device_of(root.path())}));
  EXPECT_EQ(outcome(run_core_program(test::recorder_core(), {"state"}, "x")),
            outcome(fail(std::string(volume::kNoWorkspace))));
  // The volume is emptied again so that later tests start from an empty one.
  test::test_volume().try_write()->value().reset();

  // The recorder would have logged into the workspace or the inherited variable's folder.
  EXPECT_FALSE(std::filesystem::exists(root.path() / "Workspace" / "calls.jsonl"));
  // The test main sets QUORL_WORKSPACE to a temporary folder, so a recorder started with the
  // inherited variable would have logged there.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(std::getenv("QUORL_WORKSPACE")) /
                                       "calls.jsonl"));
}

TEST(Runner, ReportsAProgramThatCannotStart) {
  TestWorkspace workspace;
  std::string missing = std::strerror(ENOENT);
  // With an empty path, nothing stands between the message text and the colon, and the start fails
  // with ENOENT.
  EXPECT_EQ(
      outcome(run_core_program({.core_path = "", .runs = nullptr, .volume = test::test_volume()},
                               {"state"}, std::nullopt)),
      outcome(fail("无法运行核心程序 ：" + missing)));
  EXPECT_EQ(
      outcome(run_core_program(
          {.core_path = workspace.root() / "none", .runs = nullptr, .volume = test::test_volume()},
          {}, "x")),
      outcome(fail("无法运行核心程序 " + (workspace.root() / "none").string() + "：" + missing)));
  // A file that is not executable.
  std::filesystem::path plain = workspace.root() / "plain";
  // The file is written without execute permission, so starting it fails with EACCES.
  std::ofstream(plain) << "#!/bin/sh\n";
  EXPECT_EQ(
      outcome(run_core_program({.core_path = plain, .runs = nullptr, .volume = test::test_volume()},
                               {}, std::nullopt)),
      outcome(fail("无法运行核心程序 " + plain.string() + "：" + std::strerror(EACCES))));
  // An argument cut short at its NUL would name another record: nothing is started.
  auto recorder = test::recorder_core();
  // The third argument holds five bytes with a NUL inside; the runner refuses with EINVAL instead
  // of passing the shorter text.
  EXPECT_EQ(outcome(run_core_program(recorder, {"node", "remove", std::string("n1\0n2", 5)},
                                     std::nullopt)),
            outcome(fail("无法运行核心程序 " + recorder.core_path.string() + "：" +
                         std::strerror(EINVAL))));
  // None of the refused runs reached the recorder, so nothing was logged.
  EXPECT_TRUE(workspace.calls().empty());
}

TEST(Runner, HandsInputWithLineFeedAndWorkspaceVariable) {
  TestWorkspace workspace;
  ASSERT_TRUE(run_core_program(test::recorder_core(), {"a b", "", "-"}, ""));
  ASSERT_TRUE(run_core_program(test::recorder_core(), {}, "密码 \n"));
  ASSERT_TRUE(run_core_program(test::recorder_core(), {}, std::nullopt));

  auto calls = workspace.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].argv, (std::vector<std::string>{"a b", "", "-"}));
  // An empty input still arrives as a single line feed.
  EXPECT_EQ(calls[0].stdin_text, "\n");
  // A line feed is added even when the input already ends in one.
  EXPECT_EQ(calls[1].stdin_text, "密码 \n\n");
  // With no input the recorder finds the null device on its standard input and logs null.
  EXPECT_TRUE(calls[2].stdin_text.is_null());
  // QUORL_WORKSPACE is replaced by this workspace's folder in every run.
  for (const auto& call : calls) EXPECT_EQ(call.workspace, workspace.workspace().string());
}

TEST(Runner, ReadsLargeOutputsOnBothPipesTogether) {
  TestWorkspace workspace;
  // Each pipe alone overflows its buffer many times over; read one after the other, the
  // program would stall on the unread one.
  std::string chunk(64 * 1024, 'x');
  workspace.answer("stdout", chunk);
  workspace.answer("stderr", chunk + "\n");
  workspace.answer("repeat", "64");
  workspace.answer("exit", "1");

  auto result = run_core_program(test::recorder_core(), {}, std::nullopt);
  ASSERT_FALSE(result);
  // Standard error holds 64 lines of 65536 bytes each. These are joined by 63 line feeds with the
  // last one trimmed: 64 × 65537 − 1 = 4194367 bytes.
  EXPECT_EQ(result.error().size(), 64 * (chunk.size() + 1) - 1);
}

TEST(Runner, ProgramThatIgnoresItsInputDoesNotHurtTheClient) {
  TestWorkspace workspace;
  workspace.answer("ignore_stdin", "");
  workspace.answer("stdout", "done\n");
  // Far more than a pipe holds: the write ends in a broken pipe, which is ignored, and the run
  // ends at once.
  auto result = test::finishes_within(
      5s, [] { return run_core_program(test::recorder_core(), {}, std::string(4 << 20, 'p')); });
  ASSERT_TRUE(result) << "the run did not end after the program closed its input";
  EXPECT_EQ(outcome(*result), "ok: done");
}

TEST(Runner, LongRunKeepsTheWorkspaceFromBeingLocked) {
  TestWorkspace workspace;
  auto hold = workspace.workspace() / "answer" / "hold";
  // The recorder reads the FIFO to its end before answering, so the run lasts until the test's
  // writer closes.
  ASSERT_EQ(::mkfifo(hold.c_str(), 0600), 0);
  workspace.answer("stdout", "long\n");

  auto long_run = std::async(std::launch::async, [] {
    return run_core_program(test::recorder_core(), {"backup", "create", "e"}, std::nullopt);
  });
  // Opening the FIFO for writing succeeds only once the program opened it: it is running now,
  // and the runner took the volume guard before starting it.
  int writer = -1;
  ASSERT_TRUE(test::eventually([&] {
    // A non-blocking open for writing fails until a reader has the FIFO open, so the loop waits
    // for the recorder to reach its hold.
    writer = ::open(hold.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return writer >= 0;
  })) << "the core program never reached its hold";

  {
    // Asking for the write guard fails with kVolumeBusy while the run holds the volume; the scope
    // drops the attempt at once.
    auto close = test::test_volume().try_write();
    EXPECT_EQ(close ? "locked" : close.error(), volume::kVolumeBusy);
  }
  // Other readers still get in: a second command runs meanwhile.
  std::filesystem::remove(hold);
  EXPECT_EQ(outcome(run_core_program(test::recorder_core(), {"check", "n"}, std::nullopt)),
            "ok: long");

  ::close(writer);
  ASSERT_TRUE(test::ready_within(long_run));
  EXPECT_EQ(outcome(long_run.get()), "ok: long");
  // With both runs ended, the write guard is free again.
  EXPECT_TRUE(test::test_volume().try_write());
}

}  // namespace
}  // namespace quorl::core

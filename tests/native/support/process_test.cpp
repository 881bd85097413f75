#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "common/finishes_within.h"
#include "common/temporary_folder.h"

namespace quorl::process {
namespace {

using test::TemporaryFolder;
using namespace std::chrono_literals;

// Several pipe buffers' worth, so that a child writing it blocks until the client reads.
const std::string kLarge(4 << 20, 'x');

SpawnOptions shell(std::string script) {
  return {.program = "/bin/sh", .args = {"-c", std::move(script)}};
}

Result<Output> run(SpawnOptions options, const std::optional<std::string>& input = std::nullopt) {
  auto child = spawn(options);
  if (!child) return fail(child.error());
  return communicate(*child, input);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(SpawnTest, RefusesWhatCannotStartWithTheSystemsDescription) {
  TemporaryFolder folder("quorl-support-spawn");
  auto not_executable = folder.path() / "plain-file";
  std::ofstream(not_executable) << "#!/bin/sh\n";
  ::chmod(not_executable.c_str(), 0644);
  const std::string with_nul("a\0b", 3);

  struct Case {
    std::string_view name;
    SpawnOptions options;
    int error;
  };
  const Case cases[] = {
      {"missing file", {.program = folder.path() / "missing"}, ENOENT},
      {"empty path", {.program = ""}, ENOENT},
      {"bare name on no search-path folder", {.program = "quorl-no-such-program"}, ENOENT},
      {"file without execute permission", {.program = not_executable}, EACCES},
      {"folder", {.program = folder.path()}, EACCES},
      // A NUL would cut the text short on its way into the child.
      {"NUL in program", {.program = "/bin/true" + with_nul}, EINVAL},
      {"NUL in argument", {.program = "/bin/true", .args = {with_nul}}, EINVAL},
      {"NUL in environment", {.program = "/bin/true", .env = std::vector{"A=" + with_nul}}, EINVAL},
      {"NUL in output file",
       {.program = "/bin/true", .output_file = folder.path() / with_nul},
       EINVAL},
      // A child of its own session starts behind env(1), which would take these for its own
      // variable and option.
      {"own session, \"=\" in program", {.program = "a=b", .session = Session::Own}, EINVAL},
      {"own session, program starting with \"-\"",
       {.program = "-i", .session = Session::Own},
       EINVAL},
      {"output file in a missing folder",
       {.program = "/bin/true", .output_file = folder.path() / "missing" / "log"},
       ENOENT},
  };
  for (const auto& c : cases) {
    auto child = spawn(c.options);
    ASSERT_FALSE(child) << c.name;
    EXPECT_EQ(child.error(), std::strerror(c.error)) << c.name;
  }
}

TEST(SpawnTest, EachStreamGoesWhereItIsAsked) {
  struct Case {
    std::string_view name;
    Stream in, out, err;
    std::optional<std::string> input;
    std::string_view stdout_text, stderr_text;
  };
  const Case cases[] = {
      {"all pipes", Stream::Pipe, Stream::Pipe, Stream::Pipe, "in", "in|o", "e"},
      {"null input ends at once", Stream::Null, Stream::Pipe, Stream::Pipe, {}, "|o", "e"},
      {"pipe input without text", Stream::Pipe, Stream::Pipe, Stream::Pipe, {}, "|o", "e"},
      {"null output", Stream::Pipe, Stream::Null, Stream::Pipe, "in", "", "e"},
      {"null error", Stream::Pipe, Stream::Pipe, Stream::Null, "in", "in|o", ""},
  };
  for (const auto& c : cases) {
    auto options = shell("cat; printf '|o'; printf e >&2");
    options.stdin_stream = c.in;
    options.stdout_stream = c.out;
    options.stderr_stream = c.err;
    auto child = spawn(options);
    ASSERT_TRUE(child) << c.name << ": " << child.error();
    EXPECT_EQ(bool(child->stdin_fd()), c.in == Stream::Pipe) << c.name;
    EXPECT_EQ(bool(child->stdout_fd()), c.out == Stream::Pipe) << c.name;
    EXPECT_EQ(bool(child->stderr_fd()), c.err == Stream::Pipe) << c.name;
    auto output = communicate(*child, c.input);
    ASSERT_TRUE(output) << c.name << ": " << output.error();
    EXPECT_EQ(output->stdout_text, c.stdout_text) << c.name;
    EXPECT_EQ(output->stderr_text, c.stderr_text) << c.name;
    EXPECT_TRUE(exited_successfully(output->wait_status)) << c.name;
  }
}

TEST(SpawnTest, InheritedStreamsAreTheParentsOwn) {
  // The helper passes all three of its streams on; ours are pipes to it.
  auto output = run({.program = QUORL_TEST_INHERIT_STREAMS_HELPER,
                     .args = {"/bin/sh", "-c", "cat; printf e >&2; exit 7"},
                     .stdin_stream = Stream::Pipe},
                    "through");
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->stdout_text, "through");
  EXPECT_EQ(output->stderr_text, "e");
  EXPECT_EQ(WEXITSTATUS(output->wait_status), 7);
}

TEST(SpawnTest, OutputFileTakesBothStreamsAppended) {
  TemporaryFolder folder("quorl-support-spawn");
  auto log = folder.path() / "child.log";
  std::ofstream(log) << "before\n";
  auto options = shell("echo out; echo err >&2");
  options.output_file = log;
  auto child = spawn(options);
  ASSERT_TRUE(child) << child.error();
  EXPECT_FALSE(child->stdout_fd());
  EXPECT_FALSE(child->stderr_fd());
  auto output = communicate(*child, std::nullopt);
  ASSERT_TRUE(output) << output.error();
  EXPECT_TRUE(exited_successfully(output->wait_status));
  EXPECT_EQ(read_file(log), "before\nout\nerr\n");
}

TEST(SpawnTest, ChildGetsOnlyItsStandardStreamsAndADefaultSignalState) {
  // A descriptor the client made without close-on-exec, and a signal state that must not
  // reach the child: SIGPIPE ignored, SIGUSR1 blocked.
  int leaky[2];
  ASSERT_EQ(::pipe(leaky), 0);
  auto old_sigpipe = ::signal(SIGPIPE, SIG_IGN);
  sigset_t usr1, old_mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ::pthread_sigmask(SIG_BLOCK, &usr1, &old_mask);

  // A child of its own session starts with the group's stops blocked and passes through the
  // steps that drop and restore them: its program must still begin with nothing blocked or
  // ignored.
  const Session sessions[] = {Session::Shared, Session::Own};
  std::vector<Result<Child>> status_children;
  for (Session session : sessions)
    status_children.push_back(
        spawn({.program = "/bin/cat", .args = {"/proc/self/status"}, .session = session}));
  // `cat` with an open input keeps running while the leaky pipe's writer is checked.
  auto waiting_child = spawn({.program = "/bin/cat", .stdin_stream = Stream::Pipe});
  ::signal(SIGPIPE, old_sigpipe);
  ::pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  ASSERT_TRUE(waiting_child) << waiting_child.error();

  ::close(leaky[1]);
  pollfd reader{leaky[0], POLLIN, 0};
  ASSERT_EQ(::poll(&reader, 1, 0), 1) << "a child still holds the pipe's write end";
  EXPECT_TRUE(reader.revents & POLLHUP);
  ::close(leaky[0]);
  ASSERT_TRUE(communicate(*waiting_child, std::nullopt));

  for (std::size_t i = 0; i < status_children.size(); ++i) {
    SCOPED_TRACE(sessions[i] == Session::Own ? "own session" : "shared session");
    ASSERT_TRUE(status_children[i]) << status_children[i].error();
    auto output = communicate(*status_children[i], std::nullopt);
    ASSERT_TRUE(output) << output.error();
    auto mask_of = [&](std::string_view name) {
      auto at = output->stdout_text.find(std::string(name) + ":");
      EXPECT_NE(at, std::string::npos) << name;
      return std::strtoull(output->stdout_text.c_str() + at + name.size() + 1, nullptr, 16);
    };
    EXPECT_EQ(mask_of("SigBlk"), 0u);
    for (int signal : {SIGPIPE, SIGHUP, SIGINT, SIGTERM})
      EXPECT_EQ(mask_of("SigIgn") & (1ull << (signal - 1)), 0u) << strsignal(signal);
  }
}

// Runs in a forked process that leads a process group of its own (a client started from a
// terminal) and answers a hang-up: while one thread starts children in sessions of their own,
// another sends hang-ups to the whole group. Exits with how many children a hang-up ended.
[[noreturn]] void start_children_under_group_hang_ups(int children) {
  ::setpgid(0, 0);
  struct sigaction answer {};
  answer.sa_handler = [](int) {};
  answer.sa_flags = SA_RESTART;
  ::sigaction(SIGHUP, &answer, nullptr);
  std::atomic<bool> done = false;
  std::thread hang_ups([&] {
    while (!done) ::kill(0, SIGHUP);
  });
  int ended_by_hang_up = 0;
  for (int i = 0; i < children; ++i) {
    auto child = spawn({.program = "/bin/true", .session = Session::Own});
    auto status = child ? child->wait() : Result<int>(fail(child.error()));
    if (!status) _exit(255);
    if (WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) ++ended_by_hang_up;
  }
  done = true;
  hang_ups.join();
  _exit(std::min(ended_by_hang_up, 254));
}

TEST(SpawnTest, ChildOfItsOwnSessionIsNotCutShortByAStopToTheParentsGroupAsItStarts) {
  // Ctrl-C or a closed terminal just as the client starts a child that must outlive such a
  // stop (the disk-image tool, the lock protection): the child has not left the client's group
  // yet when the stop comes.
  pid_t runner = ::fork();
  ASSERT_GE(runner, 0);
  if (runner == 0) start_children_under_group_hang_ups(300);
  int status = 0;
  ASSERT_EQ(::waitpid(runner, &status, 0), runner);
  ASSERT_TRUE(WIFEXITED(status)) << "the runner itself ended by signal " << WTERMSIG(status);
  ASSERT_NE(WEXITSTATUS(status), 255) << "a child could not be started or waited for";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "children ended by the group's hang-up";
}

TEST(CommunicateTest, LargeOutputsOnBothPipesArriveWhole) {
  // Standard error fills first: reading the two pipes one after the other would stall here.
  auto output =
      run(shell("head -c 4194304 /dev/zero | tr '\\0' x >&2; "
                "head -c 4194304 /dev/zero | tr '\\0' x"));
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->stderr_text, kLarge);
  EXPECT_EQ(output->stdout_text, kLarge);
}

TEST(CommunicateTest, LargeInputIsFedWhileTheChildAnswers) {
  // `cat` answers before it has read all of its input: writing the whole input before reading
  // would leave both sides waiting on full pipes.
  auto output = run({.program = "/bin/cat", .stdin_stream = Stream::Pipe}, kLarge);
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->stdout_text, kLarge);
}

// This test keeps SIGPIPE's default action, which ends a process that writes to a pipe without
// a reader: reaching the end of the test shows the write failed with EPIPE instead.
TEST(CommunicateTest, ChildThatClosesItsInputEarlyIsAnOrdinaryWriteError) {
  auto old_sigpipe = ::signal(SIGPIPE, SIG_DFL);

  // Ends at once; a failed write that kept the input open would leave the exchange waiting on
  // it for good.
  auto finished = test::finishes_within(5s, [] {
    return run({.program = "/bin/sh",
                .args = {"-c", "exec 0<&-; echo closed"},
                .stdin_stream = Stream::Pipe},
               kLarge);
  });
  ASSERT_TRUE(finished) << "the exchange did not end after the child closed its input";
  auto& output = *finished;
  ASSERT_TRUE(output) << output.error();
  EXPECT_EQ(output->stdout_text, "closed\n");
  EXPECT_TRUE(exited_successfully(output->wait_status));

  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  auto written = write_all(fds[1], "nobody reads this");
  ::close(fds[1]);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), std::strerror(EPIPE));
  sigset_t pending;
  sigpending(&pending);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "the broken pipe's signal stays behind";

  ::signal(SIGPIPE, old_sigpipe);
}

TEST(ChildTest, WaitsOnlyForItsOwnProcess) {
  auto child =
      spawn({.program = "/bin/true", .stdout_stream = Stream::Null, .stderr_stream = Stream::Null});
  ASSERT_TRUE(child) << child.error();
  // Neither a Child without a process nor one moved from may take the running child's status.
  auto refused = [](auto waited) { return !waited && waited.error() == std::strerror(ECHILD); };
  Child empty;
  EXPECT_TRUE(refused(empty.wait()));
  EXPECT_TRUE(refused(empty.try_wait()));
  Child owner = std::move(*child);
  EXPECT_TRUE(refused(child->wait()));
  auto status = owner.wait();
  ASSERT_TRUE(status) << status.error();
  EXPECT_TRUE(exited_successfully(*status));
}

TEST(EnvironmentTest, ChildSeesTheClientsEnvironmentWithChanges) {
  ::setenv("QUORL_SUPPORT_KEPT", "kept", 1);
  ::setenv("QUORL_SUPPORT_SET", "inherited", 1);
  ::setenv("QUORL_SUPPORT_DROPPED", "dropped", 1);
  // "env" has no folder part: it is found on the search path.
  auto output =
      run({.program = "env",
           .env = environment_with({{"QUORL_SUPPORT_SET", "a=b"}}, {"QUORL_SUPPORT_DROPPED"})});
  ASSERT_TRUE(output) << output.error();
  auto lines = "\n" + output->stdout_text;
  EXPECT_NE(lines.find("\nQUORL_SUPPORT_KEPT=kept\n"), std::string::npos);
  EXPECT_NE(lines.find("\nQUORL_SUPPORT_SET=a=b\n"), std::string::npos);
  EXPECT_EQ(lines.find("QUORL_SUPPORT_SET=inherited"), std::string::npos);
  EXPECT_EQ(lines.find("QUORL_SUPPORT_DROPPED"), std::string::npos);
}

}  // namespace
}  // namespace quorl::process

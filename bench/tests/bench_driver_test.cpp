// The benchmarks' driver starting WebKitGTK's MiniBrowser as a session when the program's first
// start does not reach the driver, which WebKitWebDriver itself would wait for without end.
// Needs a display and a session bus (run under tests/e2e/run-under-display).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "harness/temp_folder.h"
#include "page_app/bench_driver.h"
#include "page_app/stubbed_browser.h"

namespace quorl::bench {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// A program that notes each of its starts and the wall clock of its first (in nanoseconds),
// does `first_start` the first time and is MiniBrowser from then on.
fs::path write_program(const fs::path& folder, std::string_view first_start) {
  const fs::path program = folder / "browser";
  std::ofstream(program) << "#!/bin/sh\n"
                         << "echo start >> '" << (folder / "starts").string() << "'\n"
                         << "if [ ! -e '" << (folder / "first").string() << "' ]; then\n"
                         << "  date +%s%N > '" << (folder / "first").string() << "'\n"
                         << "  " << first_start << "\n"
                         << "fi\n"
                         << "exec '" << QUORL_BENCH_MINIBROWSER << "' \"$@\"\n";
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

TEST(BenchDriver, StartsTheSessionAgainWhenTheProgramsFirstStartNeverReachesTheDriver) {
  struct Case {
    std::string_view name;
    std::string_view first_start;
  };
  constexpr Case kCases[] = {
      {"the program ends soon after its start", "sleep 1; exit 1"},
      {"the program hangs", "exec sleep 600"},
  };
  for (const auto& test : kCases) {
    SCOPED_TRACE(test.name);
    auto root = TempFolder::create("quorl-bench-driver-test");
    ASSERT_TRUE(root) << root.error();
    const fs::path program = write_program(root->path(), test.first_start);
    // A short limit keeps the hanging case quick; MiniBrowser starts well within it.
    auto driver =
        BenchDriver::start(private_profile_env(root->path()), root->path() / "driver.log", 20s);
    ASSERT_TRUE(driver) << driver.error();

    auto asked = (*driver)->open(program.string(), {"--automation"});
    ASSERT_TRUE(asked) << asked.error();
    EXPECT_EQ(read_text(root->path() / "starts"), "start\nstart\n");
    // The session that started was asked for after the failed try: a launch timed from there
    // leaves that try out.
    const auto first_ns = std::stoll(read_text(root->path() / "first"));
    EXPECT_GT(asked->time_since_epoch(), std::chrono::nanoseconds(first_ns));
    auto answer = (*driver)->execute("return 6 * 7;");
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, 42);
    (*driver)->close();
  }
}

TEST(BenchDriver, GivesUpAfterItsTriesWithEveryTrysFailureAndTheDriversLog) {
  auto root = TempFolder::create("quorl-bench-driver-test");
  ASSERT_TRUE(root) << root.error();
  const fs::path program = root->path() / "broken";
  std::ofstream(program) << "#!/bin/sh\necho 'no display for this one' >&2\nsleep 1\nexit 3\n";
  fs::permissions(program, fs::perms::owner_all);
  auto driver =
      BenchDriver::start(private_profile_env(root->path()), root->path() / "driver.log", 20s);
  ASSERT_TRUE(driver) << driver.error();

  auto asked = (*driver)->open(program.string(), {});
  ASSERT_FALSE(asked);
  const std::string& message = asked.error();
  EXPECT_NE(message.find("new session for " + program.string()), std::string::npos) << message;
  for (std::string_view attempt : {"try 1: ", "try 2: ", "try 3: "})
    EXPECT_NE(message.find(attempt), std::string::npos) << message;
  EXPECT_NE(message.find("the program ended before its session started"), std::string::npos)
      << message;
  EXPECT_NE(message.find("no display for this one"), std::string::npos) << message;
}

}  // namespace
}  // namespace quorl::bench

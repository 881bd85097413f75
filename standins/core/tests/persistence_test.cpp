// Data kept across runs, concurrent runs, and writes that a crash cannot corrupt.
#include <signal.h>

#include <fstream>
#include <set>

#include "standin_fixture.h"
#include "support/process.h"

namespace quorl::standin::test {
namespace {

using Persistence = StandinTest;

// Collects platform names in report order; a platform whose name is not a string makes the json
// conversion throw.
std::vector<std::string> platform_names(const nlohmann::json& report) {
  std::vector<std::string> names;
  for (const auto& platform : report["platforms"]) names.push_back(platform["name"]);
  return names;
}

// Only the top level of the folder is scanned, for names containing ".tmp-", the mark of temporary
// files left by an interrupted write.
std::vector<std::string> leftovers(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) {
      names.push_back(entry.path().filename());
    }
  }
  return names;
}

// Sixteen processes add one uniquely named platform each to the same workspace; if any write
// overwrote another's change, fewer than sixteen distinct names would remain. These children get
// only QUORL_WORKSPACE, not the control and log variables that run() sets.
TEST_F(Persistence, ConcurrentRunsLoseNoChange) {
  constexpr int kRuns = 16;
  std::vector<process::Child> children;
  for (int i = 0; i < kRuns; ++i) {
    auto child = process::spawn({
        .program = QUORL_CORE_STANDIN_PATH,
        .args = {"platform", "add", "--name", "平台 " + std::to_string(i), "--url",
                 "https://example.com"},
        .env = process::environment_with({{"QUORL_WORKSPACE", workspace_.string()}}),
    });
    ASSERT_TRUE(child) << child.error();
    children.push_back(std::move(*child));
  }
  // Every child is started before any is waited on, so the runs overlap in time.
  for (auto& child : children) {
    auto output = process::communicate(child, std::nullopt);
    ASSERT_TRUE(output && process::exited_successfully(output->wait_status));
  }
  const auto names = platform_names(state());
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), std::size_t{kRuns});
}

TEST_F(Persistence, CrashBeforeRenameKeepsThePreviousData) {
  must({"platform", "add", "--name", "甲", "--url", "https://a.example"});
  const std::string before = read_file(workspace_ / "quorl.json");

  // The crashBeforeCommit knob makes the next write end by SIGKILL after its temporary file is
  // written but before quorl.json is replaced.
  control({{"crashBeforeCommit", true}});
  const Outcome crashed = run({"platform", "add", "--name", "乙", "--url", "https://b.example"});
  EXPECT_EQ(crashed.signal, SIGKILL);
  EXPECT_EQ(read_file(workspace_ / "quorl.json"), before);
  EXPECT_FALSE(leftovers(workspace_).empty()) << "the crash left its temporary file";

  // An empty object clears the knob, so later runs write normally.
  control(nlohmann::json::object());
  must({"platform", "add", "--name", "丙", "--url", "https://c.example"});
  // The crashed add left no trace: only the first and third platforms exist, in that order.
  EXPECT_EQ(platform_names(state()), (std::vector<std::string>{"甲", "丙"}));
  EXPECT_TRUE(leftovers(workspace_).empty()) << "the next write clears what a crash left";
}

TEST_F(Persistence, DamagedDataIsRefusedAndLeftAlone) {
  // A truncated JSON document; a read command and a write command must each refuse it.
  std::ofstream(workspace_ / "quorl.json") << "{\"nodes\": [";
  for (const auto& line : std::vector<std::vector<std::string>>{
           {"state", "--json"}, {"platform", "add", "--name", "p", "--url", "https://e.example"}}) {
    const Outcome refused = run(line);
    EXPECT_NE(refused.exit_status, 0);
    EXPECT_NE(refused.err.find("工作区数据已损坏"), std::string::npos) << refused.err;
  }
  // After both refusals the damaged file is still byte for byte what was written.
  EXPECT_EQ(read_file(workspace_ / "quorl.json"), "{\"nodes\": [");
}

}  // namespace
}  // namespace quorl::standin::test

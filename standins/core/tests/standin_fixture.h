#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace quorl::standin::test {

// What one run of the program gave back.
struct Outcome {
  int exit_status = -1;  // -1 when it ended by a signal
  int signal = 0;
  std::string out;
  std::string err;

  bool ok() const { return exit_status == 0; }
  // The first line of standard output that starts with `prefix`, without the prefix.
  std::string line_after(std::string_view prefix) const;
};

struct RunOptions {
  std::optional<std::string> input;  // written to standard input; none: the null device
  // Environment changes for this run; a value of nullopt removes the variable.
  std::map<std::string, std::optional<std::string>> env;
};

// A fresh workspace folder per test, with the control file and the run log beside it.
class StandinTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  Outcome run(const std::vector<std::string>& args, const RunOptions& options = {}) const;
  // Runs a command line that must succeed.
  Outcome must(const std::vector<std::string>& args, const RunOptions& options = {}) const;
  nlohmann::json state() const;
  void control(const nlohmann::json& knobs) const;
  std::vector<nlohmann::json> log_lines() const;
  std::string read_file(const std::filesystem::path& file) const;

  // Shortcuts that answer the identifier printed on the "… 编号 ID" line.
  std::string add_node(const std::string& name, const std::string& host = "127.0.0.1",
                       const std::string& port = "1080", const std::string& region = "us") const;
  std::string add_environment(const std::string& name, const std::string& node = "",
                              const std::string& region = "us") const;

  std::filesystem::path root_;
  std::filesystem::path workspace_;
  std::filesystem::path control_file_;
  std::filesystem::path log_file_;
};

}  // namespace quorl::standin::test

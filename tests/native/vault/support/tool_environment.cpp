#include "support/tool_environment.h"

#include <stdlib.h>

#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "support/mount_sandbox.h"

namespace quorl::vault_test {
namespace {

namespace fs = std::filesystem;

ToolEnvironment& environment() {
  // Built on first use and shared by every helper in this file.
  static ToolEnvironment value;
  return value;
}

}  // namespace

const ToolEnvironment& tool_environment() {
  return environment();
}

void set_up_tool_environment() {
  std::string pattern = (fs::temp_directory_path() / "quorl-vault-tool-XXXXXX").string();
  // mkdtemp fills in the X's in place, giving a fresh folder per process.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  auto& env = environment();
  env.folder = pattern;
  env.control = env.folder / "control.json";
  env.log = env.folder / "tool.log";
  ::setenv("QUORL_DISK_IMAGE_CONTROL", env.control.c_str(), 1);
  ::setenv("QUORL_DISK_IMAGE_LOG", env.log.c_str(), 1);
  ::setenv("QUORL_MEMORY_STANDIN_LOG", memory_service_log().c_str(), 1);
}

fs::path memory_service_log() {
  return environment().folder / "memory-service.log";
}

void tear_down_tool_environment() {
  std::error_code ignored;
  // The whole folder goes, with the control file and both logs; errors are ignored.
  fs::remove_all(environment().folder, ignored);
}

void set_tool_control(const std::string& json_text) {
  std::error_code ignored;
  if (json_text.empty()) {
    fs::remove(environment().control, ignored);
  } else {
    write_file(environment().control, json_text);
  }
}

void clear_tool_log() {
  std::error_code ignored;
  // A missing log reads as empty text, so every count is zero until the tool runs again.
  fs::remove(environment().log, ignored);
}

namespace {

std::vector<nlohmann::json> tool_log_entries() {
  std::vector<nlohmann::json> entries;
  std::istringstream lines(read_file(environment().log));
  for (std::string line; std::getline(lines, line);) {
    // Parsing without exceptions turns a malformed line, such as a half-written last one, into a
    // value that is not an object, so it is skipped.
    auto entry = nlohmann::json::parse(line, nullptr, false);
    if (entry.is_object() && entry.contains("argv")) entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace

std::vector<std::vector<std::string>> tool_runs() {
  std::vector<std::vector<std::string>> runs;
  for (const auto& entry : tool_log_entries())
    runs.push_back(entry["argv"].get<std::vector<std::string>>());
  return runs;
}

std::vector<pid_t> pids_of(std::string_view verb) {
  std::vector<pid_t> pids;
  for (const auto& entry : tool_log_entries())
    if (!entry["argv"].empty() && entry["argv"][0] == verb) pids.push_back(entry.value("pid", 0));
  return pids;
}

size_t runs_of(std::string_view verb) {
  size_t count = 0;
  for (const auto& run : tool_runs())
    if (!run.empty() && run[0] == verb) ++count;
  return count;
}

}  // namespace quorl::vault_test

#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorl::vault_test {

// The disk-image tool's control file and invocation log for this test process. The client
// runs the tool with its own environment, so the variables are set once in main(), before
// any thread starts.
struct ToolEnvironment {
  std::filesystem::path folder;
  std::filesystem::path control;
  std::filesystem::path log;
};
const ToolEnvironment& tool_environment();
void set_up_tool_environment();
void tear_down_tool_environment();

// Where the memory-service stand-in logs what it receives.
std::filesystem::path memory_service_log();

// Replaces the control file ("" removes it) and empties the log.
void set_tool_control(const std::string& json_text);
void clear_tool_log();
// The argv of every run since the log was emptied.
std::vector<std::vector<std::string>> tool_runs();
// The process of every run that started with `verb`, in order.
std::vector<pid_t> pids_of(std::string_view verb);
// How many runs started with `verb`.
size_t runs_of(std::string_view verb);

}  // namespace quorl::vault_test

#pragma once

#include <cstddef>
#include <span>
#include <string>

namespace quorl::standin {

struct RunRecord {
  std::span<const std::string> args;
  std::size_t stdin_bytes = 0;
  const char* workspace = nullptr;
};

// Appends one JSON line {argv, stdinBytes, workspace} to the file named by QUORL_CORE_LOG.
// `argv` holds the arguments after the program's name. The standard input itself is never
// written, and an inline value of "--password" or "--link" (which only "-" may be) is
// masked, so no secret reaches the log. Answers a warning when the line cannot be written.
std::string append_run_record(const char* log_path, const RunRecord& record);

}  // namespace quorl::standin

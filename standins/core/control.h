#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "support/result.h"

namespace quorl::standin {

// An answer given instead of doing the work: the exact bytes of both outputs and the way
// the program ends (an exit status, or a signal when one is named).
struct CannedAnswer {
  std::string stdout_text;
  std::string stderr_text;
  int exit_status = 0;
  int signal = 0;
  // Empty: every command line; else only lines whose command is this (see matches_command).
  std::string command;
};

// Knobs for the client's tests, read from the JSON file named by QUORL_CORE_CONTROL.
struct Control {
  std::string platform = "macos";
  bool browser_preparation = true;
  bool bundled_core = true;
  long delay_ms = 0;
  // Command ("node add", or just "node") → the message it fails with.
  std::map<std::string, std::string> failures;
  std::optional<CannedAnswer> canned;
  // Environments reported as started outside the client.
  std::vector<std::string> running_environments;
  // The region that detection finds for every new node, instead of the host's own rule.
  std::string detected_region;
  CrashPoint crash = CrashPoint::None;
};

// No path, or a path to a file that does not exist: no knobs. A file that cannot be read
// or is not the expected JSON is an error, so a mistaken test fails loudly.
[[nodiscard]] Result<Control> load_control(const char* path);

// True when `command` is the first word of the command line or its first two words
// joined by one blank ("node add").
bool matches_command(std::string_view command, std::span<const std::string> words);

}  // namespace quorl::standin

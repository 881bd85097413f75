#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/core_state.h"
#include "support/result.h"

namespace quorl::core {

// Runs the core program once inside the unlocked workspace volume and answers its trimmed
// standard output, or the message it gave on standard error when it did not exit with 0.
//
// The volume's read guard is held for the whole run, so the workspace cannot be locked under
// a running program; with no usable volume the program is not started at all. `input`, when
// given, reaches the program's standard input followed by one line feed; otherwise the
// program reads the null device. Blocks the calling thread until the program has ended, with
// no time limit.
[[nodiscard]] Result<std::string> run_core_program(const Core& core, std::vector<std::string> args,
                                                   std::optional<std::string> input);

}  // namespace quorl::core

#pragma once

#include <span>
#include <string>

namespace quorl::standin {

// Exit statuses of the program.
enum class Exit : int { Success = 0, Refused = 1, Usage = 2 };

// Runs one command line (the arguments after the program's name) with the process's
// standard streams and environment; answers the exit status.
int run_program(std::span<const std::string> args);

}  // namespace quorl::standin

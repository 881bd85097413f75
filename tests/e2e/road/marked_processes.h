#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::e2e {

// Every live process (not this one, not a zombie) whose environment holds exactly `entry`
// ("NAME=value"). A test marks what it starts with an entry of its own private folder, so this
// finds the client and everything the client started, also what left its process group.
std::vector<pid_t> processes_marked_with(std::string_view entry);

// The command line of a process, its arguments joined by blanks (empty once it has ended).
std::string command_line_of(pid_t pid);

// Asks each marked process to end, and kills those still running after `grace`.
void end_marked_processes(std::string_view entry, std::chrono::milliseconds grace);

}  // namespace quorl::e2e

#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

#include "support/result.h"

namespace quorl::bench {

// Every living descendant of `root` (not `root` itself), found through /proc; processes that
// have ended and wait to be reaped are left out.
std::vector<pid_t> descendants_of(pid_t root);

// The memory of a set of processes: the sum of their proportional set sizes, so that pages
// shared between them (the web engine's libraries) are counted once in all.
struct TreeMemory {
  std::size_t processes = 0;
  std::size_t pss_kib = 0;
  // The same sum for the web engine's content and network processes alone.
  std::size_t web_kib = 0;
  std::size_t network_kib = 0;
};
// Processes that end while being read are left out.
TreeMemory memory_of(const std::vector<pid_t>& processes);

// `program` and the web engine's processes below it (its web, network and GPU processes, and
// the sandbox and bus helpers they run under), without the other programs it started.
std::vector<pid_t> engine_tree_of(pid_t program);

// "301.2 MiB in 8 processes (web 180.1, network 20.3, rest 100.8)"
std::string describe(const TreeMemory& memory);

}  // namespace quorl::bench

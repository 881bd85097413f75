#pragma once

#include <sys/types.h>

#include <cstddef>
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

}  // namespace quorl::bench

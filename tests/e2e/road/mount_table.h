#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "support/result.h"

namespace quorl::e2e {

struct Mount {
  std::filesystem::path point;
  std::string type;  // as the kernel names it, e.g. "fuse.gocryptfs"
};

// The mounts of this process's mount table whose mount point lies at or under `root`.
std::vector<Mount> mounts_under(const std::filesystem::path& root);

// Unmounts a FUSE mount point; when it is still busy, detaches it lazily so nothing of a test
// stays mounted after it.
[[nodiscard]] Status force_unmount(const std::filesystem::path& point);

}  // namespace quorl::e2e

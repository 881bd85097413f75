#pragma once

#include <filesystem>

#include "support/result.h"

namespace quorl::vault {

enum class Mounted { Yes, No };

// Whether a file system is mounted on the directory `path`: its device differs from its
// parent's. Anything but a directory there (a file, a symbolic link) is refused.
[[nodiscard]] Result<Mounted> is_mount_point(const std::filesystem::path& path);

// Whether `path` is a mount whose file-system process has gone (killed, crashed): the kernel
// keeps it mounted but answers every look at it with "not connected" until it is detached, so
// only the mount table can still tell whose volume it was.
bool is_dead_mount(const std::filesystem::path& path);

}  // namespace quorl::vault

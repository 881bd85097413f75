#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorl::disk_image {

// One line of the kernel's mount table (/proc/self/mountinfo), its texts decoded.
struct MountEntry {
  std::string mount_point;
  std::string fs_type;
  std::string source;
};

// The kernel writes space, tab, line feed and backslash in paths as "\ooo" octal escapes.
std::string decode_octal_escapes(std::string_view text);

// Parses mountinfo text; lines that do not have the expected fields are skipped.
std::vector<MountEntry> parse_mountinfo(std::string_view text);

[[nodiscard]] Result<std::vector<MountEntry>> read_mount_table();

// The volumes this tool attached: the gocryptfs mounts, each with `source` set to the path of
// its image folder.
std::vector<MountEntry> attached_images(const std::vector<MountEntry>& mounts);

}  // namespace quorl::disk_image

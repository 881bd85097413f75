#pragma once

#include <filesystem>
#include <string>

#include "support/result.h"

namespace quorl::disk_image {

// Where gocryptfs and fusermount3 write their messages. Always a file: the gocryptfs daemon
// keeps its output open for as long as the volume is mounted, so a pipe would never end.
struct ToolOutput {
  std::filesystem::path log_file;
};

// Initialises an empty folder as an encrypted volume protected by `password`.
[[nodiscard]] Status init_volume(const std::filesystem::path& image, const std::string& password,
                                 const ToolOutput& output);

// Mounts the volume at `mount_folder`, named in the mount table by its image's path (see
// image_source.h); a wrong password fails.
[[nodiscard]] Status mount_volume(const std::filesystem::path& image,
                                  const std::filesystem::path& mount_folder,
                                  const std::string& password, const ToolOutput& output);

// Unmounts without the lazy option, so a volume that is still in use stays and this fails.
[[nodiscard]] Status unmount_volume(const std::filesystem::path& mount_folder,
                                    const ToolOutput& output);

}  // namespace quorl::disk_image

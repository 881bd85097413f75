/*
 * Answers whether a directory is a mount point by comparing its device with its parent's, and
 * recognises a dead mount by the ENOTCONN its lstat gives.
 */
#include "vault/mount_point.h"

#include <sys/stat.h>

#include <cerrno>

#include "vault/workspace_messages.h"
#include "volume/vault_state.h"

namespace quorl::vault {

Result<Mounted> is_mount_point(const std::filesystem::path& path) {
  struct stat status {};
  // lstat does not follow a final symbolic link, so a link is refused as not a directory.
  if (::lstat(path.c_str(), &status) != 0) return fail(volume::kNoWorkspace);
  if (!S_ISDIR(status.st_mode)) return fail(kInvalidMountEntry);
  // The parent by the path's components, as written: "/" and bare names have none.
  auto parent = path.parent_path();
  if (!path.has_relative_path() || parent.empty()) return fail(volume::kNoWorkspace);
  struct stat parent_status {};
  if (::stat(parent.c_str(), &parent_status) != 0) return fail(volume::kNoWorkspace);
  return status.st_dev != parent_status.st_dev ? Mounted::Yes : Mounted::No;
}

bool is_dead_mount(const std::filesystem::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) != 0 && errno == ENOTCONN;
}

}  // namespace quorl::vault

/*
 * Ensures a private directory by creating it with mode 0700, or accepting an existing one, and
 * then checking with lstat what lies there.
 */
#include "vault/private_dir.h"

#include <sys/stat.h>

#include <cerrno>

#include "vault/workspace_messages.h"
#include "volume/vault_state.h"

namespace quorl::vault {

Status ensure_private_dir(const std::filesystem::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(kCannotCreateFolder);
  struct stat status {};
  if (::lstat(folder.c_str(), &status) != 0) return fail(volume::kNoWorkspace);
  // For example, mode 0750 fails: 0750 & 077 is 050.
  if (!S_ISDIR(status.st_mode) || (status.st_mode & 077) != 0) return fail(kFolderPermissions);
  return {};
}

}  // namespace quorl::vault

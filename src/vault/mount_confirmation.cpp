/*
 * Confirms a fresh attach before the volume is used, in order. The folder must be a mount point,
 * and the tool's status report must list the encrypted image mounted there. Only then is the
 * folder made private, its fixed subfolders ensured and its device number read.
 */
#include "vault/mount_confirmation.h"

#include <sys/stat.h>

#include <cerrno>

#include "vault/image_status.h"
#include "vault/mount_point.h"
#include "vault/private_dir.h"
#include "vault/workspace_messages.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

// Workspace is the core program's; Memory, Projects and Clients the memory service's.
constexpr const char* kVolumeFolders[] = {"Workspace", "Memory", "Projects", "Clients", "Backups"};

// chmod is retried while a signal interrupts it; any other failure returns -1 with errno set.
int chmod_retrying(const std::filesystem::path& path, mode_t mode) {
  int result;
  do {
    result = ::chmod(path.c_str(), mode);
  } while (result != 0 && errno == EINTR);
  return result;
}

}  // namespace

Result<std::int64_t> confirm_mount(const std::filesystem::path& folder,
                                   const std::filesystem::path& image) {
  auto mounted = QUORL_TRY(is_mount_point(folder));
  if (mounted == Mounted::No) return fail(kMountNotConfirmed);

  auto attached = QUORL_TRY(image_attached_at(image, folder));
  if (attached == Attached::No) return fail(kMountNotConfirmed);

  if (chmod_retrying(folder, 0700) != 0) return fail(volume::kNoWorkspace);
  for (const char* name : kVolumeFolders) QUORL_TRY(ensure_private_dir(folder / name));

  auto device = volume::device_of(folder);
  if (!device) return fail(volume::kNoWorkspace);
  return *device;
}

}  // namespace quorl::vault

#include "vault/stale_mounts.h"

#include <string>

#include "support/text.h"
#include "vault/disk_image_tool.h"
#include "vault/folder_entries.h"
#include "vault/image_status.h"
#include "vault/mount_point.h"
#include "vault/workspace_messages.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

bool is_text(std::string_view bytes) {
  return text::lossy_utf8(bytes) == bytes;
}

// A volume of this client: the folder has this client's kind of name and the tool's status
// report lists the image of that name attached there.
Result<Attached> own_volume_at(const WorkspacePaths& paths, const std::string& name) {
  if (!is_text(name)) return fail(volume::kNoWorkspace);
  if (!looks_like_image_name(name)) return Attached::No;
  return image_attached_at(paths.image(name), paths.mount_parent / name);
}

// A dead mount answers no file status; whose it is, only the status report can say. One that
// is not this client's is refused as any unreadable entry is.
Status detach_dead_mount(const WorkspacePaths& paths, const std::string& name) {
  auto own = own_volume_at(paths, name);
  if (!own || *own == Attached::No) return fail(volume::kNoWorkspace);
  return detach_volume(paths.mount_parent / name);
}

}  // namespace

Status detach_own_mount(const WorkspacePaths& paths, const std::string& name) {
  auto entry = paths.mount_parent / name;
  auto mounted = is_mount_point(entry);
  if (!mounted && is_dead_mount(entry)) return detach_dead_mount(paths, name);
  if (QUORL_TRY(std::move(mounted)) == Mounted::No) return {};
  if (QUORL_TRY(own_volume_at(paths, name)) == Attached::No) return fail(kForeignMount);
  return detach_volume(entry);
}

Status detach_stale_mounts(const WorkspacePaths& paths) {
  auto names = QUORL_TRY(folder_entries(paths.mount_parent));
  for (const auto& name : names) QUORL_TRY(detach_own_mount(paths, name));
  return {};
}

}  // namespace quorl::vault

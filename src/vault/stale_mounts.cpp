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

Status handle_entry(const WorkspacePaths& paths, const std::string& name) {
  auto entry = paths.mount_parent / name;
  auto mounted = QUORL_TRY(is_mount_point(entry));
  if (mounted == Mounted::No) return {};
  if (!is_text(name)) return fail(volume::kNoWorkspace);
  if (!looks_like_image_name(name)) return fail(kForeignMount);
  auto attached = QUORL_TRY(image_attached_at(paths.image(name), entry));
  if (attached == Attached::No) return fail(kForeignMount);
  return detach_volume(entry);
}

}  // namespace

Status detach_stale_mounts(const WorkspacePaths& paths) {
  auto names = QUORL_TRY(folder_entries(paths.mount_parent));
  for (const auto& name : names) QUORL_TRY(handle_entry(paths, name));
  return {};
}

}  // namespace quorl::vault

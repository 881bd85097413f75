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
  auto mounted = is_mount_point(entry);
  if (!mounted) return fail(mounted.error());
  if (*mounted == Mounted::No) return {};
  if (!is_text(name)) return fail(std::string(volume::kNoWorkspace));
  if (!looks_like_image_name(name)) return fail(std::string(kForeignMount));
  auto attached = image_attached_at(paths.image(name), entry);
  if (!attached) return fail(attached.error());
  if (*attached == Attached::No) return fail(std::string(kForeignMount));
  return detach_volume(entry);
}

}  // namespace

Status detach_stale_mounts(const WorkspacePaths& paths) {
  auto names = folder_entries(paths.mount_parent);
  if (!names) return fail(names.error());
  for (const auto& name : *names) QUORL_TRY(handle_entry(paths, name));
  return {};
}

}  // namespace quorl::vault

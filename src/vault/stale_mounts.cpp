#include "vault/stale_mounts.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "support/text.h"
#include "vault/disk_image_tool.h"
#include "vault/image_status.h"
#include "vault/mount_point.h"
#include "vault/vault_state.h"
#include "vault/workspace_messages.h"

namespace quorl::vault {
namespace {

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string system_error(std::string_view call, const std::filesystem::path& path) {
  return std::string(call) + " " + path.string() + ": " + std::strerror(errno);
}

// The entries' names in the system's listing order, without "." and "..".
Result<std::vector<std::string>> list_names(const std::filesystem::path& folder) {
  std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
  if (!dir) return fail(system_error("opendir", folder));
  std::vector<std::string> names;
  for (;;) {
    errno = 0;
    dirent* entry = ::readdir(dir.get());
    if (!entry) {
      if (errno != 0) return fail(system_error("readdir", folder));
      return names;
    }
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
}

bool is_text(std::string_view bytes) {
  return text::lossy_utf8(bytes) == bytes;
}

Status handle_entry(const WorkspacePaths& paths, const std::string& name) {
  auto entry = paths.mount_parent / name;
  auto mounted = is_mount_point(entry);
  if (!mounted) return fail(mounted.error());
  if (*mounted == Mounted::No) return {};
  if (!is_text(name)) return fail(std::string(kNoWorkspace));
  if (!looks_like_image_name(name)) return fail(std::string(kForeignMount));
  auto attached = image_attached_at(paths.image(name), entry);
  if (!attached) return fail(attached.error());
  if (*attached == Attached::No) return fail(std::string(kForeignMount));
  return detach_volume(entry);
}

}  // namespace

Status detach_stale_mounts(const WorkspacePaths& paths) {
  auto names = list_names(paths.mount_parent);
  if (!names) return fail(names.error());
  for (const auto& name : *names) QUORL_TRY(handle_entry(paths, name));
  return {};
}

}  // namespace quorl::vault

#include "vault/attach_workspace.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#include "support/text.h"
#include "vault/disk_image_tool.h"
#include "vault/folder_entries.h"
#include "vault/mount_confirmation.h"
#include "vault/private_dir.h"
#include "vault/stale_mounts.h"
#include "vault/workspace_messages.h"
#include "vault/workspace_paths.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMinPasswordBytes = 8;
constexpr size_t kMaxPasswordBytes = 1024;

Status create_app_data_dir(const fs::path& folder) {
  if (folder.empty()) return fail("无法确定应用数据目录");
  std::error_code error;
  fs::create_directories(folder, error);  // mode 0777 before the file-creation mask
  if (error) return fail(folder.string() + ": " + error.message());
  return {};
}

Status require_empty_mount_folder(const fs::path& folder) {
  auto entries = QUORL_TRY(folder_entries(folder));
  if (!entries.empty()) return fail(kMountFolderNotEmpty);
  return {};
}

// Creates the image under a hidden name and moves it into place only once it is whole, so an
// interrupted create never leaves a half-made image under the account's name.
Status create_image(const WorkspacePaths& paths, const fs::path& image, std::string_view password) {
  auto temporary = paths.temporary_image();
  auto created = run_hdiutil_with_password(create_command_words(), temporary, password);
  if (!created) {
    std::error_code ignored;
    fs::remove_all(temporary, ignored);
    return created;
  }
  if (::rename(temporary.c_str(), image.c_str()) != 0) return fail(kCannotSaveImage);
  return {};
}

// The image is a folder; a missing one is created, anything else there is refused.
Status ensure_image(const WorkspacePaths& paths, const fs::path& image, std::string_view password) {
  struct stat status {};
  if (::lstat(image.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return {};
    return fail(kInvalidImage);
  }
  if (errno != ENOENT) return fail(kInvalidImage);
  return create_image(paths, image, password);
}

bool is_text(std::string_view bytes) {
  return text::lossy_utf8(bytes) == bytes;
}

// The tool can fail after it has mounted the volume (killed on its way out, its file-system
// process killed with it), so whatever it left at the mount folder is detached again: an
// attach that failed leaves nothing attached. Should that detach fail, its message is the
// answer.
Status attach_or_detach(const WorkspacePaths& paths, const std::string& name,
                        std::string_view password) {
  auto attached = run_hdiutil_with_password(attach_command_words(paths.mount_folder(name)),
                                            paths.image(name), password);
  if (attached) return {};
  QUORL_TRY(detach_own_mount(paths, name));
  return attached;
}

Result<std::int64_t> confirm_or_detach(const fs::path& mount_folder, const fs::path& image) {
  auto device = confirm_mount(mount_folder, image);
  if (device) return device;
  QUORL_TRY(detach_volume(mount_folder));
  return device;
}

}  // namespace

Status check_password_rule(std::string_view password) {
  if (password.size() < kMinPasswordBytes || password.size() > kMaxPasswordBytes ||
      password.find('\0') != std::string_view::npos)
    return fail(kPasswordRule);
  return {};
}

Result<AttachedVolume> attach_workspace(fw::AppHandle& app, std::string_view password,
                                        std::string_view sub,
                                        const account::ServiceOptions& service) {
  QUORL_TRY(check_password_rule(password));

  auto app_data = app.app_data_dir();
  QUORL_TRY(create_app_data_dir(app_data));
  auto home = app.home_dir();
  auto paths = workspace_paths(app_data, home);
  QUORL_TRY(ensure_private_dir(paths.images));
  if (home.empty()) return fail("无法确定用户主目录");
  QUORL_TRY(ensure_private_dir(paths.volumes));
  QUORL_TRY(ensure_private_dir(paths.mount_parent));

  QUORL_TRY(detach_stale_mounts(paths));

  auto base_url = QUORL_TRY(account::account_base_url(service));
  auto name = image_name(base_url, sub);
  auto mount_folder = paths.mount_folder(name);
  auto image = paths.image(name);
  QUORL_TRY(ensure_private_dir(mount_folder));
  QUORL_TRY(require_empty_mount_folder(mount_folder));
  QUORL_TRY(ensure_image(paths, image, password));

  if (!is_text(mount_folder.native())) return fail(volume::kNoWorkspace);
  QUORL_TRY(attach_or_detach(paths, name, password));
  auto device = QUORL_TRY(confirm_or_detach(mount_folder, image));
  return AttachedVolume{.mount_folder = mount_folder, .device = device};
}

}  // namespace quorl::vault

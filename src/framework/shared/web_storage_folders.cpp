#include "framework/shared/web_storage_folders.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "support/unique_fd.h"

namespace quorl::fw {
namespace {

namespace fs = std::filesystem;

std::string failure(const fs::path& folder, std::string_view call) {
  return "the web storage folder " + folder.string() +
         " cannot be made private: " + std::string(call) + ": " + std::strerror(errno);
}

// Creates `folder` with mode 0700 unless it exists; its missing parents likewise.
Status create_private(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return {};
  if (errno != ENOENT || !folder.has_relative_path() || folder.parent_path() == folder)
    return fail(failure(folder, "mkdir"));
  QUORL_TRY(create_private(folder.parent_path()));
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) return {};
  return fail(failure(folder, "mkdir"));
}

// Makes sure `folder` is a real folder (not reached through a final symbolic link) that grants
// nothing to group or others, taking away what it granted.
Status make_private(const fs::path& folder) {
  QUORL_TRY(create_private(folder));
  UniqueFd handle(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!handle) return fail(failure(folder, "open"));
  struct stat status {};
  if (::fstat(handle.get(), &status) != 0) return fail(failure(folder, "fstat"));
  if ((status.st_mode & 077) != 0 && ::fchmod(handle.get(), status.st_mode & 07700) != 0)
    return fail(failure(folder, "fchmod"));
  return {};
}

}  // namespace

Result<WebStorageFolders> private_web_storage(const fs::path& app_data) {
  WebStorageFolders folders{.data = app_data / "WebKit", .cache = app_data / "WebKitCache"};
  for (const auto& folder : {app_data, folders.data, folders.cache})
    QUORL_TRY(make_private(folder));
  return folders;
}

}  // namespace quorl::fw

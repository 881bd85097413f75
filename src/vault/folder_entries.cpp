/*
 * Lists a folder's entry names with opendir and readdir, skipping "." and "..", and turns a failed
 * call into text naming the call, the path and errno's message.
 */
#include "vault/folder_entries.h"

#include <dirent.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>

namespace quorl::vault {
namespace {

struct DirClose {
  void operator()(DIR* dir) const { ::closedir(dir); }
};

std::string system_error(std::string_view call, const std::filesystem::path& path) {
  return std::string(call) + " " + path.string() + ": " + std::strerror(errno);
}

}  // namespace

Result<std::vector<std::string>> folder_entries(const std::filesystem::path& folder) {
  std::unique_ptr<DIR, DirClose> dir(::opendir(folder.c_str()));
  if (!dir) return fail(system_error("opendir", folder));
  std::vector<std::string> names;
  for (;;) {
    // readdir answers null both at the end and on error, so only errno, cleared before each call,
    // tells the two apart.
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

}  // namespace quorl::vault

/*
 * Walks a folder tree without following symbolic links, skipping browser cache folders at any
 * depth and anything that is neither a folder nor a regular file, and hands each kept entry with
 * its path relative to the root to a callback. measure_tree counts and sums the regular files
 * through that walk, and copy_tree recreates the same entries under a new root. A missing root
 * walks as empty.
 */
#include "folder_tree.h"

#include <array>
#include <functional>
#include <string_view>

#include "workspace.h"

namespace quorl::standin {

namespace {

namespace fs = std::filesystem;

// Folders a browser rebuilds on its own; they are not part of a backup.
constexpr std::array<std::string_view, 5> kCacheFolders = {"Cache", "Code Cache", "GPUCache",
                                                           "GrShaderCache", "ShaderCache"};

// Matches the folder's own name exactly and case-sensitively, so a folder named "Cache" is skipped
// at any depth while one named "cache" is kept.
bool is_cache(const fs::path& folder) {
  const auto name = folder.filename().string();
  for (auto cache : kCacheFolders) {
    if (name == cache) return true;
  }
  return false;
}

using Visit = std::function<Status(const fs::directory_entry&, const fs::path& relative)>;

Status walk(const fs::path& root, const Visit& visit) {
  std::error_code error;
  if (!fs::exists(fs::symlink_status(root, error))) return {};
  fs::recursive_directory_iterator it(root, fs::directory_options::none, error);
  if (error) return fail("无法读取目录 " + root.string() + "：" + error.message());
  for (; it != fs::recursive_directory_iterator(); it.increment(error)) {
    if (error) return fail("无法读取目录 " + root.string() + "：" + error.message());
    const auto& entry = *it;
    const auto status = entry.symlink_status(error);
    // Entries are judged by their own status, so a link to a folder is neither entered nor
    // visited; a cache folder is neither visited nor entered.
    if (fs::is_directory(status) && is_cache(entry.path())) {
      it.disable_recursion_pending();
      continue;
    }
    if (!fs::is_directory(status) && !fs::is_regular_file(status)) continue;
    // The iterator yields a folder before its contents, which copy_tree needs so that each folder
    // exists before files are copied into it.
    QUORL_TRY(visit(entry, fs::relative(entry.path(), root)));
  }
  if (error) return fail("无法读取目录 " + root.string() + "：" + error.message());
  return {};
}

}  // namespace

Result<TreeSize> measure_tree(const fs::path& root) {
  TreeSize size;
  QUORL_TRY(walk(root, [&](const fs::directory_entry& entry, const fs::path&) -> Status {
    if (entry.is_regular_file()) {
      ++size.files;
      size.bytes += static_cast<std::int64_t>(entry.file_size());
    }
    return {};
  }));
  return size;
}

Status copy_tree(const fs::path& from, const fs::path& to) {
  QUORL_TRY(ensure_private_folder(to));
  return walk(from, [&](const fs::directory_entry& entry, const fs::path& relative) -> Status {
    std::error_code error;
    const fs::path target = to / relative;
    if (fs::is_directory(entry.symlink_status())) {
      fs::create_directory(target, error);
    } else {
      fs::copy_file(entry.path(), target, fs::copy_options::none, error);
    }
    if (error) return fail("无法复制 " + entry.path().string() + "：" + error.message());
    return {};
  });
}

}  // namespace quorl::standin

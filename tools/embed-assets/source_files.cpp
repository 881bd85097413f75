/*
 * Walks each asset root recursively and turns every regular file into a key and path pair, then
 * sorts all files by key and rejects keys shared across roots.
 */
#include "source_files.h"

#include <algorithm>
#include <system_error>

namespace quorl::embed {

namespace {

// Example: "/memory" and "memory/" both become "memory/", while an empty prefix stays empty, so
// keys start with a single "/".
std::string normalized_prefix(std::string prefix) {
  while (!prefix.empty() && prefix.front() == '/') prefix.erase(prefix.begin());
  if (!prefix.empty() && prefix.back() != '/') prefix.push_back('/');
  return prefix;
}

[[nodiscard]] Status collect_root(const AssetRoot& root, std::vector<SourceFile>& files) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (!fs::is_directory(root.folder, error))
    return fail("asset folder " + root.folder.string() + " is not a folder");
  const std::string prefix = normalized_prefix(root.key_prefix);
  fs::recursive_directory_iterator walk(root.folder, error);
  // Errors go into `error` instead of throwing; the loop stops on the first one, and the check
  // after the loop reports it.
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const fs::directory_entry& entry = *walk;
    if (entry.is_directory(error)) continue;
    if (!entry.is_regular_file(error))
      return fail("asset " + entry.path().string() + " is not a regular file");
    const fs::path relative = entry.path().lexically_relative(root.folder);
    // generic_string uses "/" separators on every platform: sub\a.js under prefix memory/ gives
    // /memory/sub/a.js.
    files.push_back({.key = "/" + prefix + relative.generic_string(), .path = entry.path()});
  }
  if (error) return fail("cannot walk " + root.folder.string() + ": " + error.message());
  return {};
}

}  // namespace

Result<std::vector<SourceFile>> collect_source_files(std::span<const AssetRoot> roots) {
  std::vector<SourceFile> files;
  for (const AssetRoot& root : roots) QUORL_TRY(collect_root(root, files));
  std::ranges::sort(files, {}, &SourceFile::key);
  // After sorting, equal keys are adjacent, so one pass finds any clash.
  auto same_key = std::ranges::adjacent_find(files, {}, &SourceFile::key);
  if (same_key != files.end())
    return fail("two assets would share the key " + same_key->key + ": " + same_key->path.string() +
                " and " + std::next(same_key)->path.string());
  return files;
}

}  // namespace quorl::embed

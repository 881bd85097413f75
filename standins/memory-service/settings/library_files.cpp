#include "library_files.h"

#include <chrono>
#include <map>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "json_file.h"

namespace memory_standin::settings {
namespace {

struct KnownDigest {
  std::uintmax_t size = 0;
  fs::file_time_type modified;
  std::string sha256;
};
using DigestCache = std::map<std::string, KnownDigest>;

std::vector<std::string_view> parts_of(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    auto slash = path.find('/', start);
    if (slash == path.npos) slash = path.size();
    if (slash > start) parts.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  return parts;
}

bool under(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

bool is_protected_path(std::string_view relative) {
  for (auto part : parts_of(relative))
    if (part.starts_with('.')) return true;
  return false;
}

bool is_excluded(const json& library, std::string_view relative) {
  if (!library.contains("excludes") || !library["excludes"].is_array()) return false;
  for (const auto& rule : library["excludes"]) {
    if (!rule.is_string()) continue;
    std::string text = rule.get<std::string>();
    while (text.ends_with('/')) text.pop_back();
    while (text.starts_with('/')) text.erase(0, 1);
    if (text.empty()) continue;
    if (text.find('/') != text.npos) {
      if (under(relative, text)) return true;
      continue;
    }
    for (auto part : parts_of(relative))
      if (part == text) return true;
  }
  return false;
}

bool is_sync_off(const json& library, std::string_view relative) {
  for (const char* list : {"customDirectories", "directorySync"}) {
    if (!library.contains(list) || !library[list].is_array()) continue;
    for (const auto& folder : library[list])
      if (folder.is_object() && !folder.value("sync", true) &&
          under(relative, folder.value("path", "\x01")))
        return true;
  }
  return false;
}

std::string modified_text(const fs::path& path) {
  std::error_code error;
  auto when = fs::last_write_time(path, error);
  if (error) return "";
  return iso_time(std::chrono::file_clock::to_sys(when));
}

fs::path library_root(const json& library) {
  fs::path root = library.value("localPath", "");
  if (root.empty() || !fs::is_directory(root))
    refuse("资料库的本地目录不可用：" + root.string() + "，请检查目录是否存在。");
  return root;
}

LocalFiles scan_syncable_files(Store& store, const json& library) {
  fs::path root = library_root(library);
  auto& cache = store.cache<DigestCache>("settings.digests");
  LocalFiles found;
  std::error_code error;
  fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied, error);
  for (fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
    std::string relative = walk->path().lexically_relative(root).generic_string();
    bool skipped = is_protected_path(relative) || is_excluded(library, relative) ||
                   is_sync_off(library, relative);
    if (walk->is_symlink() || skipped) {
      if (walk->is_directory() && !walk->is_symlink()) walk.disable_recursion_pending();
      continue;
    }
    if (!walk->is_regular_file()) continue;
    std::error_code stat_error;
    auto size = walk->file_size(stat_error);
    auto modified = walk->last_write_time(stat_error);
    if (stat_error) continue;
    auto& known = cache[walk->path().string()];
    if (known.sha256.empty() || known.size != size || known.modified != modified) {
      auto bytes = read_whole_file(walk->path());
      if (!bytes) {
        found.unreadable[relative] = bytes.error();
        continue;
      }
      known = {.size = size, .modified = modified, .sha256 = bytes_sha256(*bytes)};
    }
    found.files[relative] = {.sha256 = known.sha256,
                             .size = static_cast<std::int64_t>(size),
                             .modified_at = modified_text(walk->path())};
  }
  return found;
}

FileMap syncable_files(Store& store, const json& library) {
  return scan_syncable_files(store, library).files;
}

}  // namespace memory_standin::settings

/*
 * Decides which files of a library take part in backup and synchronisation, and scans the library
 * folder for them. Three filters apply to each entry during the walk: hidden parts, exclusion
 * rules and folders with sync off. A filtered folder is not entered at all. Scan walks recursively
 * and collects readable files apart from unreadable ones. It reuses digests from a store cache
 * keyed by absolute path and checked against size and modification time. LocalFiles::is_unreadable
 * lets callers treat everything under an unreadable entry as unknown.
 */
#include "library_files.h"

#include <chrono>
#include <map>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "file_errors.h"
#include "json_file.h"
#include "library_paths.h"

namespace memory_standin::settings {
namespace {

// The size and write time at which the cached digest was computed.
struct KnownDigest {
  std::uintmax_t size = 0;
  fs::file_time_type modified;
  std::string sha256;
};
using DigestCache = std::map<std::string, KnownDigest>;

// Splits on '/', dropping empty parts, so "a//b/" gives a and b. The loop runs once past the last
// slash to take the final part.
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

// A whole-component prefix test: "docs/old" is under "docs", but "docsx" is not.
bool under(std::string_view path, std::string_view folder) {
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

}  // namespace

bool is_protected_path(std::string_view relative) {
  // Example: "notes/.git/config" is protected through its ".git" part.
  for (auto part : parts_of(relative))
    if (part.starts_with('.')) return true;
  return false;
}

bool is_excluded(const json& library, std::string_view relative) {
  if (!library.contains("excludes") || !library["excludes"].is_array()) return false;
  for (const auto& rule : library["excludes"]) {
    if (!rule.is_string()) continue;
    // Slashes at both ends are trimmed next, so "/docs/old/" matches like "docs/old".
    std::string text = rule.get<std::string>();
    while (text.ends_with('/')) text.pop_back();
    while (text.starts_with('/')) text.erase(0, 1);
    if (text.empty()) continue;
    // A rule with an inner slash matches that path and everything below it. A bare name matches
    // that part at any depth.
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
  // Both custom folders and plain folder switches are checked. A folder counts only when its sync
  // flag is explicitly false.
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
  // A time that cannot be read gives empty text instead of failing.
  if (error) return "";
  // file_clock::to_sys converts the file system clock to system time for formatting.
  return iso_time(std::chrono::file_clock::to_sys(when));
}

fs::path library_root(const json& library) {
  // A missing localPath gives an empty path, which also fails the directory check and is refused.
  fs::path root = library.value("localPath", "");
  if (root.empty() || !fs::is_directory(root))
    refuse("资料库的本地目录不可用：" + root.string() + "，请检查目录是否存在。");
  return root;
}

namespace {

// One walk of a library's folder for its syncable files.
class Scan {
 public:
  // The cache is a reference into the store, so digests carry over from one scan to the next.
  Scan(Store& store, const json& library)
      : library_(library),
        root_(library_root(library)),
        cache_(store.cache<DigestCache>("settings.digests")) {}

  LocalFiles run() {
    std::error_code error;
    fs::directory_iterator top(root_, error);
    // Only a failure at the top level ends the scan. Failures in subfolders are recorded in
    // unreadable instead.
    if (!error) error = walk(std::move(top));
    // Nothing of the library could be told apart from a library that was emptied.
    if (error) refuse(folder_read_failure_text(root_, error.value()));
    return std::move(found_);
  }

 private:
  // Answers the failure that ended the folder's listing early: what the folder holds is then
  // unknown, not gone.
  std::error_code walk(fs::directory_iterator entries) {
    // The walk stops at the first failed step and reports it, leaving the entries already visited
    // in place.
    std::error_code error;
    while (entries != fs::directory_iterator()) {
      visit(*entries);
      entries.increment(error);
      if (error) break;
    }
    return error;
  }

  void visit(const fs::directory_entry& entry) {
    // The path relative to the root is the form that the filters and both maps use.
    std::string relative = relative_text(root_, entry.path());
    if (is_protected_path(relative) || is_excluded(library_, relative) ||
        is_sync_off(library_, relative))
      return;
    std::error_code error;
    auto status = entry.symlink_status(error);
    if (error) {
      found_.unreadable[relative] = read_failure_text(entry.path(), error.value());
      return;
    }
    // If a subfolder's listing fails midway, files already added stay in files, and the folder is
    // also listed as unreadable, which is_unreadable then covers.
    if (fs::is_directory(status)) {
      fs::directory_iterator inner(entry.path(), error);
      if (!error) error = walk(std::move(inner));
      if (error)
        found_.unreadable[relative] = folder_read_failure_text(entry.path(), error.value());
      return;
    }
    // A link is never followed, and what is not a plain file has no content to carry.
    if (fs::is_regular_file(status)) add_file(entry.path(), relative);
  }

  void add_file(const fs::path& path, const std::string& relative) {
    std::error_code error;
    auto size = fs::file_size(path, error);
    // The write time is read only when the size succeeded, so the shared error reflects whichever
    // call failed.
    auto modified = error ? fs::file_time_type{} : fs::last_write_time(path, error);
    if (error) {
      found_.unreadable[relative] = read_failure_text(path, error.value());
      return;
    }
    auto& known = cache_[path.string()];
    // The file is read again when it has no cached digest or its size or write time differs.
    // Example: an edit that changes the size forces a new digest.
    if (known.sha256.empty() || known.size != size || known.modified != modified) {
      auto bytes = read_whole_file(path);
      if (!bytes) {
        found_.unreadable[relative] = bytes.error();
        return;
      }
      // A failed read leaves a new cache entry with an empty digest, which the next scan retries.
      known = {.size = size, .modified = modified, .sha256 = bytes_sha256(*bytes)};
    }
    found_.files[relative] = {.sha256 = known.sha256,
                              .size = static_cast<std::int64_t>(size),
                              .modified_at = modified_text(path)};
  }

  const json& library_;
  fs::path root_;
  DigestCache& cache_;
  LocalFiles found_;
};

}  // namespace

// Example: with "a/b" unreadable, "a/b" and "a/b/c.md" answer true, while "a/bc" does not.
bool LocalFiles::is_unreadable(std::string_view path) const {
  for (const auto& [item, failure] : unreadable)
    if (under(path, item)) return true;
  return false;
}

LocalFiles scan_syncable_files(Store& store, const json& library) {
  return Scan(store, library).run();
}

FileMap syncable_files(Store& store, const json& library) {
  return scan_syncable_files(store, library).files;
}

}  // namespace memory_standin::settings

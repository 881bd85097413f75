/*
 * Keeps each library's file facts in the store's cache, keyed by relative path, and refreshes them
 * on every call. A refresh walks the library, reuses the kept facts of a file whose size and write
 * time are unchanged, examines any other file again, and then replaces the kept map with what the
 * walk found, so removed files drop out. The returned index points into that map.
 */
#include "catalogue_index.h"

#include "library_walk.h"

namespace memory_standin {
namespace {

constexpr std::size_t kMaxFiles = 20'000;
constexpr int kMaxDepth = 32;

struct Kept {
  std::uintmax_t size = 0;
  std::filesystem::file_time_type written{};
  FileFacts facts;
};

struct Indexes {
  std::map<std::string, std::map<std::string, Kept>> by_library;
};

}  // namespace

LibraryIndex refreshed_index(Store& store, const LibraryView& view) {
  namespace fs = std::filesystem;
  LibraryIndex index;
  // The kept map is found by library id and created empty on first use.
  auto& kept = store.cache<Indexes>("catalogue-index").by_library[view.library.value("id", "")];
  std::error_code error;
  if (!fs::is_directory(view.root, error)) {
    index.available = false;
    // A missing root drops the library's kept facts, so every file is examined again when the
    // folder returns.
    kept.clear();
    return index;
  }
  std::map<std::string, Kept> fresh;
  error = walk_library(view, kMaxDepth, [&](const WalkedEntry& walked) {
    std::error_code entry_error;
    // Links, non-regular files and protected places are skipped and not indexed at all.
    if (walked.link || !walked.entry.is_regular_file(entry_error) ||
        reason_by_place(view, walked.relative, false) == "protected")
      return true;
    // Past kMaxFiles the callback adds a warning and returns false instead of adding the file.
    if (fresh.size() >= kMaxFiles) {
      index.warnings.push_back("资料库文件过多，只索引了前 " + std::to_string(kMaxFiles) + " 个：" +
                               view.library.value("name", ""));
      return false;
    }
    auto size = walked.entry.file_size(entry_error);
    auto written = walked.entry.last_write_time(entry_error);
    auto old = kept.find(walked.relative);
    if (old != kept.end() && old->second.size == size && old->second.written == written) {
      // The old facts are moved out since kept is replaced by fresh right after the walk and is
      // not read again.
      fresh.emplace(walked.relative, std::move(old->second));
      return true;
    }
    fresh.emplace(walked.relative,
                  Kept{size, written, examine_file(view, walked.relative, walked.entry.path())});
    return true;
  });
  if (error)
    index.warnings.push_back("部分目录暂时无法读取：" + view.library.value("name", "") + "（" +
                             error.message() + "）");
  // The pointers are taken only after this assignment, so they stay valid until this library's
  // next refresh or forget_indexes.
  kept = std::move(fresh);
  for (const auto& [path, entry] : kept) {
    index.files.push_back(&entry.facts);
    if (entry.facts.reason == "unreadable")
      index.warnings.push_back("部分文件暂时无法读取：" + path);
  }
  return index;
}

void forget_indexes(Store& store) {
  store.cache<Indexes>("catalogue-index").by_library.clear();
}

}  // namespace memory_standin

#include "catalogue_index.h"

#include "library_paths.h"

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
  auto& kept = store.cache<Indexes>("catalogue-index").by_library[view.library.value("id", "")];
  std::error_code error;
  if (!fs::is_directory(view.root, error)) {
    index.available = false;
    kept.clear();
    return index;
  }
  std::map<std::string, Kept> fresh;
  fs::recursive_directory_iterator walk(view.root, fs::directory_options::skip_permission_denied,
                                        error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    std::error_code entry_error;
    std::string relative = relative_text(view.root, walk->path());
    bool link = walk->is_symlink(entry_error);
    std::string reason = reason_by_place(view, relative, link);
    // Protected folders (hidden ones, the history) are not searched at all; deep trees stop.
    if (walk->is_directory(entry_error) && !link) {
      if (reason == "protected" || walk.depth() >= kMaxDepth) walk.disable_recursion_pending();
      continue;
    }
    if (link || !walk->is_regular_file(entry_error) || reason == "protected") continue;
    if (fresh.size() >= kMaxFiles) {
      index.warnings.push_back("资料库文件过多，只索引了前 " + std::to_string(kMaxFiles) + " 个：" +
                               view.library.value("name", ""));
      break;
    }
    auto size = walk->file_size(entry_error);
    auto written = walk->last_write_time(entry_error);
    auto old = kept.find(relative);
    if (old != kept.end() && old->second.size == size && old->second.written == written) {
      fresh.emplace(relative, std::move(old->second));
      continue;
    }
    fresh.emplace(relative, Kept{size, written, examine_file(view, relative, walk->path())});
  }
  if (error)
    index.warnings.push_back("部分目录暂时无法读取：" + view.library.value("name", "") + "（" +
                             error.message() + "）");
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

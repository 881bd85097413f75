#include "parsed_sets.h"

#include <sys/stat.h>

#include <set>

namespace memory_standin::settings {
namespace {

std::int64_t nanoseconds_of(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t nanoseconds_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

ParsedSets& parsed_sets_of(Store& store) {
  return store.cache<ParsedSets>("settings.parsed-sets");
}

std::optional<ParsedSets::Stamp> ParsedSets::stamp_of(const fs::path& file) {
  // The entry itself, not what a link points to: a link is refused when the file is read.
  struct stat facts {};
  if (::lstat(file.c_str(), &facts) != 0) return std::nullopt;
  return Stamp{.device = static_cast<std::uint64_t>(facts.st_dev),
               .inode = static_cast<std::uint64_t>(facts.st_ino),
               .size = static_cast<std::int64_t>(facts.st_size),
               .modified_ns = nanoseconds_of(facts.st_mtim),
               .changed_ns = nanoseconds_of(facts.st_ctim)};
}

bool ParsedSets::refresh(Kept& kept, const fs::path& file, const std::string& name,
                         const Parse& parse) {
  // Taken before the file is read, so that a change while it is read shows next time.
  auto now = nanoseconds_now();
  auto stamp = stamp_of(file);
  if (!stamp) {
    kept = {};
    return true;
  }
  if (kept.settled && kept.stamp == *stamp) return false;
  auto set = parse(name);
  auto settling = std::chrono::duration_cast<std::chrono::nanoseconds>(kSettling).count();
  kept = {.stamp = *stamp,
          .settled = std::max(stamp->modified_ns, stamp->changed_ns) + settling < now,
          .set = set ? std::make_shared<const BackupSet>(std::move(*set)) : nullptr};
  return true;
}

std::shared_ptr<const StoredSets> ParsedSets::sets_in(const fs::path& folder, const Parse& parse,
                                                      const Assemble& assemble) {
  Folder& kept = folders_[folder.string()];
  bool changed = !kept.assembled;
  std::set<std::string, std::less<>> listed;
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() != ".json") continue;
    std::string name = entry->path().filename().string();
    listed.insert(name);
    changed |= refresh(kept.files[name], entry->path(), name, parse);
  }
  changed |= std::erase_if(kept.files, [&](const auto& file) {
               return !listed.contains(file.first) || file.second.stamp == Stamp{};
             }) > 0;
  if (!changed) return kept.assembled;
  Found found;
  for (const auto& [name, file] : kept.files)
    found.emplace_back(fs::path(name).stem().string(), file.set);
  kept.assembled = std::make_shared<const StoredSets>(assemble(found));
  return kept.assembled;
}

std::shared_ptr<const BackupSet> ParsedSets::set_in(const fs::path& folder,
                                                    const std::string& file_name,
                                                    const Parse& parse) {
  Folder& kept = folders_[folder.string()];
  bool known = kept.files.contains(file_name);
  Kept& file = kept.files[file_name];
  bool read = refresh(file, folder / file_name, file_name, parse);
  // What the folder's assembled sets were made from changed: they are made again next time.
  if (read && (known || file.stamp != Stamp{})) kept.assembled = nullptr;
  auto set = file.set;
  if (file.stamp == Stamp{}) kept.files.erase(file_name);
  return set;
}

}  // namespace memory_standin::settings

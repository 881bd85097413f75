/*
 * Caches parsed backup-set files per folder, keyed by file name, with an lstat stamp per file so
 * unchanged files are not parsed again. sets_in lists a folder's .json files, re-parses those
 * whose stamp moved and drops vanished ones. Only if something changed does it assemble all sets
 * anew and point each file at its own set within the result. set_in serves one file from the same
 * cache and marks the folder stale when it read something new. One ParsedSets lives in the store's
 * cache under a fixed key.
 */
#include "parsed_sets.h"

#include <sys/stat.h>

#include <set>
#include <string_view>

namespace memory_standin::settings {
namespace {

std::int64_t nanoseconds_of(const timespec& time) {
  // Seconds scaled to nanoseconds plus the nanosecond part; e.g. 1 s and 500 ns give 1000000500.
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

std::int64_t nanoseconds_now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string stem_of(const std::string& file_name) {
  return fs::path(file_name).stem().string();
}

}  // namespace

ParsedSets& parsed_sets_of(Store& store) {
  // Looked up under one fixed key, so every request on this store goes through the same kept
  // folders.
  return store.cache<ParsedSets>("settings.parsed-sets");
}

std::optional<ParsedSets::Stamp> ParsedSets::stamp_of(const fs::path& file) {
  // The entry itself, not what a link points to: a link is refused when the file is read.
  struct stat facts {};
  // A file that is missing or cannot be stat'ed gives no stamp, which refresh treats as gone.
  if (::lstat(file.c_str(), &facts) != 0) return std::nullopt;
  return Stamp{.device = static_cast<std::uint64_t>(facts.st_dev),
               .inode = static_cast<std::uint64_t>(facts.st_ino),
               .size = static_cast<std::int64_t>(facts.st_size),
               .modified_ns = nanoseconds_of(facts.st_mtim),
               .changed_ns = nanoseconds_of(facts.st_ctim)};
}

std::optional<ParsedSets::Reading> ParsedSets::refresh(Kept& kept, const fs::path& file,
                                                       const std::string& name,
                                                       const Parse& parse) {
  // Taken before the file is read, so that a change while it is read shows next time.
  auto now = nanoseconds_now();
  auto stamp = stamp_of(file);
  if (!stamp) {
    // A vanished file is reset to an all-default stamp and answered as an empty reading; both
    // callers drop entries whose stamp equals Stamp{}.
    kept = {};
    return Reading{};
  }
  // Only settled entries may be skipped: an unsettled one is parsed again even with an equal
  // stamp.
  if (kept.settled && kept.stamp == *stamp) return std::nullopt;
  Reading read{.set = parse(name)};
  auto settling = std::chrono::duration_cast<std::chrono::nanoseconds>(kSettling).count();
  kept = {.stamp = *stamp,
          .settled = std::max(stamp->modified_ns, stamp->changed_ns) + settling < now,
          .readable = read.set.has_value(),
          .named_by_id = read.set && read.set->id == stem_of(name)};
  return read;
}

void ParsedSets::locate(Folder& folder) {
  std::map<std::string_view, std::vector<const BackupSet*>> by_id;
  // Pointers into the assembled sets, valid while they are held; grouping by id makes duplicate
  // ids visible.
  for (const auto& set : folder.assembled->readable) by_id[set.id].push_back(&set);
  for (auto& [name, file] : folder.files) {
    file.set = nullptr;
    if (!file.named_by_id) continue;
    // Only a set whose id no other file's set claims is known to be this file's.
    auto found = by_id.find(stem_of(name));
    // An id claimed by two sets leaves the file unlocated, so it is parsed again at the next
    // assembly instead of being mapped to the wrong set.
    if (found != by_id.end() && found->second.size() == 1) file.set = found->second.front();
  }
}

std::shared_ptr<const StoredSets> ParsedSets::sets_in(const fs::path& folder, const Parse& parse,
                                                      const Assemble& assemble) {
  // operator[] creates an empty, stale folder on the first call, so the first call for a folder
  // always assembles.
  Folder& kept = folders_[folder.string()];
  bool changed = kept.stale || !kept.assembled;
  std::map<std::string, Reading, std::less<>> read;
  std::set<std::string, std::less<>> listed;
  std::error_code error;
  // A listing error ends the loop quietly; files not yet listed then look gone and are erased
  // below.
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() != ".json") continue;
    std::string name = entry->path().filename().string();
    listed.insert(name);
    if (auto reading = refresh(kept.files[name], entry->path(), name, parse)) {
      read[name] = std::move(*reading);
      changed = true;
    }
  }
  // Removes files no longer listed and files that refresh found missing; any removal forces a new
  // assembly.
  changed |= std::erase_if(kept.files, [&](const auto& file) {
               return !listed.contains(file.first) || file.second.stamp == Stamp{};
             }) > 0;
  if (!changed) return kept.assembled;

  Found found;
  for (auto& [name, file] : kept.files) {
    std::optional<BackupSet> set;
    // Freshly read sets are moved in. Otherwise the set is copied from the previous assembly, or
    // parsed again if it was readable but not located. Files known to be unreadable are not parsed
    // again.
    if (auto reading = read.find(name); reading != read.end())
      set = std::move(reading->second.set);
    else if (file.set)
      set = *file.set;
    else if (file.readable)
      set = parse(name);
    file.readable = set.has_value();
    found.emplace_back(stem_of(name), std::move(set));
  }
  // Replacing the pointer leaves any caller holding the old assembly with a live copy through its
  // shared_ptr.
  kept.assembled = std::make_shared<const StoredSets>(assemble(std::move(found)));
  kept.stale = false;
  // Must follow the replacement: file.set pointers into the previous assembly would dangle once it
  // is released.
  locate(kept);
  return kept.assembled;
}

std::optional<BackupSet> ParsedSets::set_in(const fs::path& folder, const std::string& file_name,
                                            const Parse& parse) {
  Folder& kept = folders_[folder.string()];
  // Checked before operator[] below, which inserts the name.
  bool known = kept.files.contains(file_name);
  Kept& file = kept.files[file_name];
  auto reading = refresh(file, folder / file_name, file_name, parse);
  std::optional<BackupSet> set;
  if (!reading) {
    // Unchanged and located: copied from the assembled sets without parsing.
    if (file.set) return *file.set;
    if (file.readable) set = parse(file_name);
  } else {
    set = std::move(reading->set);
    // What the folder's assembled sets were made from changed: they are made again next time.
    if (known || file.stamp != Stamp{}) kept.stale = true;
  }
  // A missing file's entry, whether just created or just reset, is not kept.
  if (file.stamp == Stamp{}) kept.files.erase(file_name);
  return set;
}

}  // namespace memory_standin::settings

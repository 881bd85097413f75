#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "remote_library.h"
#include "store.h"

namespace memory_standin::settings {

// The set files of libraries' copies as this service last read them, kept for the life of the
// service, so that a run reads only the sets that are new or changed since instead of every set
// ever stored: sets are never removed, and a user who syncs a few times a day has hundreds of
// them within months.
//
// A file counts as unchanged while its inode, size and change and modification times (to the
// nanosecond) are all as they were when it was read: whoever cuts it short or writes it anew,
// even with the same size and within the same second, moves its change time, which nobody can
// set back. A file read within `kSettling` of its last change is read again next time, since a
// second change within the same tick of the file system's clock would leave its times as they
// were.
//
// Each set is held once, in the folder's assembled sets: a history of hundreds of sets of
// thousands of files takes hundreds of megabytes.
class ParsedSets {
 public:
  // The set in a file; none when the file cannot be read as a set. May refuse (a link).
  using Parse = std::function<std::optional<BackupSet>(const std::string& file_name)>;
  // Each set file's name (without ".json") with its set, or none for one that cannot be read.
  using Found = std::vector<std::pair<std::string, std::optional<BackupSet>>>;
  // Orders and relates what was found, as the library's copy presents it.
  using Assemble = std::function<StoredSets(Found)>;

  static constexpr auto kSettling = std::chrono::seconds(2);

  // The sets of the folder's ".json" files, assembled again only when a file came, went or
  // changed since the last call for that folder. The answer stays valid while it is held.
  std::shared_ptr<const StoredSets> sets_in(const fs::path& folder, const Parse& parse,
                                            const Assemble& assemble);
  // The set of one file of the folder; none when it cannot be read as a set or is not there.
  std::optional<BackupSet> set_in(const fs::path& folder, const std::string& file_name,
                                  const Parse& parse);

 private:
  // What tells one state of a file from another without reading it.
  struct Stamp {
    std::uint64_t device = 0, inode = 0;
    std::int64_t size = 0;
    std::int64_t modified_ns = 0, changed_ns = 0;
    bool operator==(const Stamp&) const = default;
  };
  struct Kept {
    Stamp stamp;
    // Read long enough after its last change that the stamp tells every later one.
    bool settled = false;
    bool readable = false;
    // Its set's id is the file's name, as every set this service writes has it.
    bool named_by_id = false;
    // Its set among the folder's assembled sets: found there by its id, which is its file's
    // name unless someone else wrote it. Null when it is not known there for certain: read
    // again when the sets are assembled anew.
    const BackupSet* set = nullptr;
  };
  struct Folder {
    std::map<std::string, Kept, std::less<>> files;  // by file name
    std::shared_ptr<const StoredSets> assembled;
    // A file was read anew since the sets were assembled.
    bool stale = true;
  };
  // A file's set as read now.
  struct Reading {
    std::optional<BackupSet> set;
  };

  static std::optional<Stamp> stamp_of(const fs::path& file);
  // Reads the file's set again unless it is kept with the same stamp.
  static std::optional<Reading> refresh(Kept& kept, const fs::path& file, const std::string& name,
                                        const Parse& parse);
  // Points every readable file at its set in the newly assembled sets.
  static void locate(Folder& folder);

  std::map<std::string, Folder, std::less<>> folders_;  // by the folder's path
};

// The service's: what every request for every library's copy reads its sets through.
ParsedSets& parsed_sets_of(Store& store);

}  // namespace memory_standin::settings

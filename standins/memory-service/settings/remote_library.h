#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::settings {

using json = nlohmann::json;
namespace fs = std::filesystem;

// One file as a backup set records it.
struct StoredFile {
  std::string sha256;
  std::int64_t size = 0;
  std::string modified_at;
};
// Relative path ("/"-separated) to its content.
using FileMap = std::map<std::string, StoredFile>;

// One backup run: every file of the library as it was then. Sets are kept, so every earlier
// content stays recoverable.
struct BackupSet {
  std::string id;
  std::string created_at;
  std::string device_id;
  FileMap files;
  // The set the run that made it started from ("" when there was none); not known for sets
  // written before sets recorded it.
  std::optional<std::string> base_id;
  // The damaged set it was written in place of, when the newest set could not be read: it comes
  // after that set without holding what that set held ("" when none).
  std::string written_after;
  // The last sets of its writer's chain before it, nearest first (`base_id` first), at most
  // kRecordedChain: the way back to a set another computer shares passes a set of them that can
  // no longer be read or was removed. Empty for sets written before sets recorded it.
  std::vector<std::string> chain;
};

// How many sets of its writer's chain a set records: enough for a computer far behind to find
// what it shares with the others past a set that cannot be read, while a set's size does not grow
// with the library's history.
inline constexpr std::size_t kRecordedChain = 128;

// The sets by their id, pointing into `sets`.
std::map<std::string, const BackupSet*, std::less<>> sets_by_id(const std::vector<BackupSet>& sets);

// Moves the entry at `from` to `to` (nothing when there is none).
void rename_entry(FileMap& files, const std::string& from, const std::string& to);

// A set file that cannot be read (cut short, not JSON, not a set): known by its name alone.
struct DamagedSet {
  std::string id;
  // The time its name carries, as the writing computer's clock told it ("" when none).
  std::string created_at;
  // The newest readable set known to have come after it: one made from it, one written in its
  // place, or one written later before sets recorded where they came from. "" when none is, so
  // it may be the newest of all.
  std::string followed_by;
};

// A library's sets as far as they can be read.
struct StoredSets {
  // Newest first: a set after the one it was made from, whatever the clocks said; sets that
  // are not one made from the other (written before sets recorded it, two computers' runs from
  // the same set, or a set whose origin is gone) in the order of their time.
  std::vector<BackupSet> readable;
  // Newest first by the time their names carry.
  std::vector<DamagedSet> damaged;

  // The damaged set that may be newer than every readable one, if any: what the newest set
  // holds is then unknown.
  std::optional<DamagedSet> damaged_newest() const;
};

class ParsedSets;

// A library's copy in the folder where its connection keeps libraries (`storage_folder`):
// "<folder>/<remote id>/" holding "library.json" (name, category), "sets/<set id>.json" and the
// contents once each under "objects/<first two digits>/<sha256>". Contents are checked against
// their digest when read; a content found damaged is recorded as such under
// "damaged/<sha256>", where every computer using the library sees it, until it is written
// whole again.
//
// Its sets are read through `parsed` (the service's, see parsed_sets_of), which keeps them while
// their files stay as they were; without it every call reads every set.
class RemoteLibrary {
 public:
  RemoteLibrary(const fs::path& folder, std::string remote_id, ParsedSets* parsed = nullptr);

  const std::string& remote_id() const { return remote_id_; }
  bool exists() const;
  // Writes "library.json": {id, name, category, updatedAt}.
  void describe(std::string_view name, std::string_view category);
  json description() const;

  // Shared with every other holder while no set file changes: valid while it is held.
  std::shared_ptr<const StoredSets> stored_sets() const;
  // The readable sets, newest first (a copy of every one of them).
  std::vector<BackupSet> sets() const;
  // The newest set; none when there is none. Refuses, naming it, when the newest may be a set
  // that cannot be read: an older one never stands in for it unnoticed.
  std::optional<BackupSet> latest() const;
  // Refuses an unknown set, and one that cannot be read (naming it).
  BackupSet set(std::string_view id) const;

  bool has_content(std::string_view sha256) const;
  // Stores the bytes (once per digest, again when the stored copy is damaged) and reads them
  // back to check them; answers the digest.
  std::string put(std::string_view bytes);
  // The stored bytes of that digest; refuses missing or damaged content, and records damaged
  // content as such.
  std::string get(std::string_view sha256);
  // The digests of the contents found damaged and not written again since.
  std::vector<std::string> damaged_contents() const;
  // Records a new set made from `origin.base_id` ("" when the run started from none), written
  // in place of `origin.written_after` when that is a damaged set, with the first kRecordedChain
  // of `origin.chain` (the writer's chain from `base_id` on); answers it.
  struct SetOrigin {
    std::string base_id;
    std::string written_after;
    std::vector<std::string> chain;
  };
  BackupSet write_set(const FileMap& files, std::string_view device_id, const SetOrigin& origin);

 private:
  fs::path content_path(std::string_view sha256) const;
  fs::path damage_record(std::string_view sha256) const;
  // A path in the library's folder; refuses one whose way passes a symbolic link (the folder
  // itself included), so nothing behind a link is read or written.
  fs::path at(std::string_view relative) const;
  // The set in the file of that name in "sets"; none when it cannot be read as a set.
  std::optional<BackupSet> read_set(const std::string& file_name) const;

  fs::path folder_;
  std::string remote_id_;
  ParsedSets* parsed_;
};

// Writes again, from this computer's copies (`local`: the files under `root` with their
// digests), every content the library holds damaged; a file changed since its digest was taken
// is not sent. Answers how many were written.
int rewrite_damaged_contents(RemoteLibrary& remote, const fs::path& root, const FileMap& local);

// The libraries kept in a connection's folder, each {id, name, category, updatedAt, files,
// bytes} from its newest set, newest first.
json remote_libraries(const fs::path& folder);

// Where a library's backups are kept: on its connection (refused as `backup_target` refuses),
// under its remote identifier, which is its own unless it was attached to backups kept before.
RemoteLibrary remote_of_library(Store& store, const json& library);

}  // namespace memory_standin::settings

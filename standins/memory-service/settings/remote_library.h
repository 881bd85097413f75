#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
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
};

// A library's copy in the folder where its connection keeps libraries (`storage_folder`):
// "<folder>/<remote id>/" holding "library.json" (name, category), "sets/<set id>.json" and the
// contents once each under "objects/<first two digits>/<sha256>". Contents are checked against
// their digest when read.
class RemoteLibrary {
 public:
  RemoteLibrary(const fs::path& folder, std::string remote_id);

  const std::string& remote_id() const { return remote_id_; }
  bool exists() const;
  // Writes "library.json": {id, name, category, updatedAt}.
  void describe(std::string_view name, std::string_view category);
  json description() const;

  // Newest first.
  std::vector<BackupSet> sets() const;
  std::optional<BackupSet> latest() const;
  // Refuses an unknown set.
  BackupSet set(std::string_view id) const;

  bool has_content(std::string_view sha256) const;
  // Stores the bytes (once per digest) and reads them back to check them; answers the digest.
  std::string put(std::string_view bytes);
  // The stored bytes of that digest; refuses missing or damaged content.
  std::string get(std::string_view sha256) const;
  // Records a new set made from `base_id` ("" when the run started from none); answers it.
  BackupSet write_set(const FileMap& files, std::string_view device_id, std::string_view base_id);

 private:
  fs::path content_path(std::string_view sha256) const;
  // A path in the library's folder; refuses one whose way passes a symbolic link (the folder
  // itself included), so nothing behind a link is read or written.
  fs::path at(std::string_view relative) const;

  fs::path folder_;
  std::string remote_id_;
};

// The libraries kept in a connection's folder, each {id, name, category, updatedAt, files,
// bytes} from its newest set, newest first.
json remote_libraries(const fs::path& folder);

// Where a library's backups are kept: on its connection (refused as `backup_target` refuses),
// under its remote identifier, which is its own unless it was attached to backups kept before.
RemoteLibrary remote_of_library(Store& store, const json& library);

}  // namespace memory_standin::settings

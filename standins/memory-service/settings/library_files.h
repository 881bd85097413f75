#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote_library.h"
#include "standard_layouts.h"
#include "store.h"

namespace memory_standin::settings {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Hidden and system items (any part of the path starting with ".") never leave the computer:
// they are neither backed up, synchronised nor exported.
bool is_protected_path(std::string_view relative);
// Excluded by the library's rules: an exclusion names a relative folder or file ("docs/old"),
// or, without "/", any item of that name at any depth (".cache").
bool is_excluded(const json& library, std::string_view relative);
// Inside a folder whose synchronisation was switched off.
bool is_sync_off(const json& library, std::string_view relative);

// The library's files that take part in backup and synchronisation, with their digests.
// Digests are remembered by size and modification time, so an unchanged file is read once.
// A file that cannot be read whole, or a folder that cannot be listed to its end, is listed
// apart with the reader's text (relative path to text): it and all a folder holds are neither
// in the library nor gone from it, and a run must leave them as they were. A library whose own
// folder cannot be listed is refused.
struct LocalFiles {
  FileMap files;
  std::map<std::string, std::string> unreadable;
  // Whether the path is listed apart, or lies in a folder that is.
  bool is_unreadable(std::string_view path) const;
};
LocalFiles scan_syncable_files(Store& store, const json& library);
// The readable ones alone.
FileMap syncable_files(Store& store, const json& library);

// The modification time of a file as ISO text.
std::string modified_text(const fs::path& path);

// The library's folder; refuses when it is gone.
fs::path library_root(const json& library);

}  // namespace memory_standin::settings

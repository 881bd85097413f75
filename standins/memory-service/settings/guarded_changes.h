#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "remote_library.h"

namespace memory_standin::settings {

// A run replaces or removes a file of the library only while it is still what the run's plan
// was made from: the file with the digest the scan found, or nothing where the scan found
// nothing. A file saved meanwhile is left as it is, for the user to decide on; it is never
// overwritten or removed on the strength of an older look at it.
// A folder that stays where a file was to arrive is `FolderInTheWay`: the file must go elsewhere.
enum class Carried { Done, LeftAlone, FolderInTheWay };

// A folder found where a file is to arrive: one whose files the run removed just before (the
// other side replaced the folder by a file), or the user's own.
enum class FolderAtPath { EmptiedByTheRun, UsersOwn };
// Puts the other side's bytes at a library path. A folder that the run emptied goes first, but
// only while nothing but empty folders is left in it: one that still holds files (the user's
// hidden or excluded ones, which no run carries, or one saved in it meanwhile) stays, and so
// does a folder of the user's. A file on the way where a folder must be is refused with the
// writer's text, as is every write that fails.
Carried replace_if_as_planned(const std::filesystem::path& root, const std::string& path,
                              const std::optional<StoredFile>& planned, std::string_view bytes,
                              FolderAtPath folder);
// Removes a library file; one already gone counts as removed.
Carried remove_if_as_planned(const std::filesystem::path& root, const std::string& path,
                             const std::optional<StoredFile>& planned);

// The library's file at a path as it is now; nothing when no readable file is there.
std::optional<StoredFile> file_now(const std::filesystem::path& root, const std::string& path);

}  // namespace memory_standin::settings

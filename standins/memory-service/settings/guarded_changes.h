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
enum class Carried { Done, LeftAlone };

// A folder found where a file is to arrive: one whose files the run removed just before (the
// other side replaced the folder by a file), or the user's own.
enum class FolderAtPath { EmptiedByTheRun, UsersOwn };
// Puts the other side's bytes at a library path. A folder that the run emptied goes first,
// unless something was saved in it meanwhile, which leaves the path alone too; a folder of the
// user's is refused with the writer's text, as is a file on the way where a folder must be.
Carried replace_if_as_planned(const std::filesystem::path& root, const std::string& path,
                              const std::optional<StoredFile>& planned, std::string_view bytes,
                              FolderAtPath folder);
// Removes a library file; one already gone counts as removed.
Carried remove_if_as_planned(const std::filesystem::path& root, const std::string& path,
                             const std::optional<StoredFile>& planned);

// The library's file at a path as it is now; nothing when no readable file is there.
std::optional<StoredFile> file_now(const std::filesystem::path& root, const std::string& path);

}  // namespace memory_standin::settings

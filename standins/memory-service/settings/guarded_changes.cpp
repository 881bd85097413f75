/*
 * Carries out one planned change to a library file only after looking at the file again. The file
 * must still match what the plan recorded: the same digest where the plan saw a file, or absence
 * where it saw none. as_planned is the check shared by replacement and removal. Replacement also
 * hands it to write_text_if as the condition for the write. file_now reports a path's current
 * state in the StoredFile form the plan uses.
 */
#include "guarded_changes.h"

#include <vector>

#include "common.h"
#include "json_file.h"
#include "library_files.h"
#include "library_paths.h"

namespace memory_standin::settings {
namespace {

bool nothing_at(const fs::path& target) {
  std::error_code error;
  // symlink_status does not follow links, so a dangling link counts as present. A failed look
  // yields type none, which also counts as present.
  return fs::symlink_status(target, error).type() == fs::file_type::not_found;
}

// Whether the path holds what the plan saw there.
bool as_planned(const fs::path& target, const std::optional<StoredFile>& planned) {
  if (!planned) return nothing_at(target);
  auto bytes = read_text(target);
  // A file that cannot be read counts as changed and is left alone.
  return bytes && bytes_sha256(*bytes) == planned->sha256;
}

// Removes the folders of a tree that hold nothing but empty folders, deepest first; never a
// file. Answers whether the tree is gone.
bool remove_empty_folders(const fs::path& folder) {
  std::error_code error;
  std::vector<fs::path> inner;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error))
    if (entry->is_directory(error) && !entry->is_symlink(error)) inner.push_back(entry->path());
  // A folder whose listing failed is kept, since what it holds is unknown.
  if (error) return false;
  // Inner results are ignored: removing this folder fails anyway while anything remains below it,
  // so a folder holding a file stays.
  for (const auto& each : inner) remove_empty_folders(each);
  return fs::remove(folder, error) && !error;
}

}  // namespace

Carried replace_if_as_planned(const fs::path& root, const std::string& path,
                              const std::optional<StoredFile>& planned, std::string_view bytes,
                              FolderAtPath folder) {
  auto target = inside_library(root, path);
  std::error_code error;
  // A file never takes the place of a folder of the user's, nor of one holding a file.
  if (!planned && fs::is_directory(fs::symlink_status(target, error)) &&
      (folder != FolderAtPath::EmptiedByTheRun || !remove_empty_folders(target)))
    return Carried::FolderInTheWay;
  // Bytes already equal to the incoming ones count as done, so repeating the step writes nothing.
  if (auto now = read_text(target); now && bytes_sha256(*now) == bytes_sha256(bytes))
    return Carried::Done;
  // The plan check is passed as a callback rather than run once here. MustBeAbsent is chosen when
  // the plan saw nothing at the path, and MayReplace when it saw a file.
  bool placed = write_text_if(
      target, bytes, [&] { return as_planned(target, planned); },
      planned ? AtTarget::MayReplace : AtTarget::MustBeAbsent);
  return placed ? Carried::Done : Carried::LeftAlone;
}

Carried remove_if_as_planned(const fs::path& root, const std::string& path,
                             const std::optional<StoredFile>& planned) {
  auto target = inside_library(root, path);
  // An absent file is already the wanted result, whatever the plan saw.
  if (nothing_at(target)) return Carried::Done;
  if (!as_planned(target, planned)) return Carried::LeftAlone;
  std::error_code ignored;
  fs::remove(target, ignored);
  return Carried::Done;
}

std::optional<StoredFile> file_now(const fs::path& root, const std::string& path) {
  auto target = root / path;
  std::error_code error;
  // A link, folder or missing path yields nothing, since symlink_status does not follow links.
  if (!fs::is_regular_file(fs::symlink_status(target, error))) return std::nullopt;
  auto bytes = read_text(target);
  if (!bytes) return std::nullopt;
  return StoredFile{.sha256 = bytes_sha256(*bytes),
                    .size = static_cast<std::int64_t>(bytes->size()),
                    .modified_at = modified_text(target)};
}

}  // namespace memory_standin::settings

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace memory_standin {

// Paths inside a library travel as relative text with "/" between parts ("memory/records/a.md";
// "" is the library's own folder). Nothing from a request may leave the library: no absolute
// path, no "..", "." or empty part, no backslash, no NUL, and no symbolic link on the way.

// The cleaned relative text (repeated and trailing "/" dropped), or nothing when it is unsafe.
std::optional<std::string> clean_relative_path(std::string_view text);

// The first part on the way from the root down to a cleaned relative path (the root itself not
// counted) that is a symbolic link, as relative text; nothing when none is.
std::optional<std::string> link_on_the_way(const std::filesystem::path& root,
                                           std::string_view relative);

enum class LastPart { MustNotBeLink, MayBeLink };

// The folder or file under the library's root; refuses an unsafe path, and any existing part
// on the way that is a symbolic link (the last part too, unless allowed).
std::filesystem::path inside_library(const std::filesystem::path& root, std::string_view relative,
                                     LastPart last = LastPart::MustNotBeLink);

// The relative text of a path under the root (which it must lie under).
std::string relative_text(const std::filesystem::path& root, const std::filesystem::path& path);

// A sibling's relative text: the last part with a note before its extension
// ("docs/计划.md", " (恢复副本 X)" → "docs/计划 (恢复副本 X).md"). The name is shortened at a
// character boundary where it would pass the 255 bytes a file name may have.
std::string with_name_note(std::string_view relative, std::string_view note);

// The parent folder's relative text ("" at the top) and the last part.
std::string parent_text(std::string_view relative);
std::string last_part(std::string_view relative);

}  // namespace memory_standin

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

enum class LastPart { MustNotBeLink, MayBeLink };

// The folder or file under the library's root; refuses an unsafe path, and any existing part
// on the way that is a symbolic link (the last part too, unless allowed).
std::filesystem::path inside_library(const std::filesystem::path& root, std::string_view relative,
                                     LastPart last = LastPart::MustNotBeLink);

// The relative text of a path under the root (which it must lie under).
std::string relative_text(const std::filesystem::path& root, const std::filesystem::path& path);

// The parent folder's relative text ("" at the top) and the last part.
std::string parent_text(std::string_view relative);
std::string last_part(std::string_view relative);

}  // namespace memory_standin

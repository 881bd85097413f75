#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::settings {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The current time as "20261201T220005Z", for the names of folders and files.
std::string compact_now();

// The SHA-256 of a file's bytes as 64 hexadecimal digits; refuses a file it cannot read.
std::string file_sha256(const fs::path& path);
std::string bytes_sha256(std::string_view bytes);
// The file's bytes; refuses a file it cannot read whole, with the reader's text.
std::string read_file(const fs::path& path);

// A relative path inside a folder as callers give it: "/"-separated, no empty, "." or ".."
// parts, no backslash, no NUL. The empty text is the folder itself.
bool is_safe_relative(std::string_view path);
// Refuses anything else, naming the path.
void require_safe_relative(std::string_view path);

// White space of the Unicode White_Space property removed at both ends.
std::string trimmed(std::string_view text);
// At most this many characters (code points), counted as the user sees them.
std::size_t character_count(std::string_view text);

// The current snapshot, announced as changed: what the changing methods answer.
json changed_snapshot(Store& store);

}  // namespace memory_standin::settings

#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace memory_standin {

using json = nlohmann::json;

// Whole files read and written at once. Every write goes to a temporary file beside the target
// and is renamed over it, so a crash never leaves half a file behind.
std::optional<std::string> read_text(const std::filesystem::path& path);
// Throws std::system_error when the file cannot be written (the target is then as it was, with
// no temporary left beside it); the request then fails.
void write_text(const std::filesystem::path& path, std::string_view text);

// A JSON file, or the fallback when it is missing or not JSON.
json read_json(const std::filesystem::path& path, json fallback);
void write_json(const std::filesystem::path& path, const json& value);

// A short content digest (the first 16 hexadecimal digits of SHA-256): the revision of a file.
std::string revision_of(std::string_view bytes);

}  // namespace memory_standin

namespace memory_standin {

// The array under `key` of an object, or an empty array for anything else.
json array_member(const json& object, std::string_view key);

}  // namespace memory_standin

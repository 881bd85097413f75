#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace memory_standin {

using json = nlohmann::json;

// Whole files read and written at once.
//
// Every copy of a file goes through this reader: a read that fails part-way fails the whole
// file and is never taken for a shorter file. The failure is the user's text, naming the file.
std::expected<std::string, std::string> read_whole_file(const std::filesystem::path& path);
// The file's bytes, or nothing when it is missing or cannot be read whole.
std::optional<std::string> read_text(const std::filesystem::path& path);

// Every write goes to a new temporary file beside the target and is renamed over it, so a crash
// never leaves half a file behind. The temporary's name is short and hidden
// (".recallory-tmp-XXXXXX", made with O_EXCL): it is never one of the user's names, never an
// existing file, and what synchronisation, backup and export leave out. Refuses (a Refusal with
// the user's text) when the file cannot be written; the target is then as it was, with no
// temporary left beside it.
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

#pragma once

#include <expected>
#include <filesystem>
#include <functional>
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

// What a guarded write may find at its path when it puts the new file there.
enum class AtTarget { MayReplace, MustBeAbsent };
// Like write_text, but the new file takes the path only when `still_as_planned()` answers true
// right before, the last moment it can be asked; with AtTarget::MustBeAbsent, besides, only
// where nothing is at the path, which the rename itself checks, so a file saved there meanwhile
// is never replaced. Answers whether the new file took the path; when not, the temporary is
// removed and the path is as it was. Refuses as write_text does.
bool write_text_if(const std::filesystem::path& path, std::string_view text,
                   const std::function<bool()>& still_as_planned, AtTarget at);

// Whether a file name is one of the temporaries the writers above make.
bool is_temporary_name(std::string_view name);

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

#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "clock_text.h"

namespace memory_standin {

using json = nlohmann::json;

// What the catalogue needs to know of one library: its folder, its project folders and the
// folders kept out of the index.
struct LibraryView {
  json library;
  std::filesystem::path root;
  bool brain = false;
  std::string history_folder;           // revisions, kept out of search
  std::vector<std::string> exclusions;  // relative folders outside the full-text index
  json projects = json::array();        // the manifest's projects (brain libraries)
};
LibraryView view_of(const json& library);

// The largest file the reader opens and the index reads.
inline constexpr std::uintmax_t kReadLimit = 8 * 1024 * 1024;

// Why a place is kept out of search, judged by where it is: "protected" (hidden or the
// service's own folders), "ledger", "outside-index" (an excluded folder), "link", or "" for
// none. The file's content can add "private", "unsupported", "too-large" or "unreadable".
std::string reason_by_place(const LibraryView& view, std::string_view relative, bool is_link);
// The index state shown for a reason: "indexed", "excluded", "unsupported" or "not-indexed".
std::string index_state_of(std::string_view reason);
// The user's text for a reason ("私密内容，不进入共享检索"), empty for none.
std::string reason_text(std::string_view reason);

// One file as the catalogue shows it.
struct FileFacts {
  std::string path;
  std::string reason;
  std::string title, excerpt, category, project, record_status, record_id, recorded_at;
  std::string revision;
  std::string search_text;  // folded title and body, for queries
  std::uintmax_t size = 0;
  SystemTime modified{};
};

// Reads and describes one regular file of the library (at most kReadLimit bytes are read).
FileFacts examine_file(const LibraryView& view, const std::string& relative,
                       const std::filesystem::path& path);

// The project a place belongs to: the manifest project whose folder holds it, else "".
std::string project_of_place(const LibraryView& view, std::string_view relative);

}  // namespace memory_standin

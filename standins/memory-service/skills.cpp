/*
 * Finds, shows and saves skill files, the regular files named SKILL.md found by walking each
 * library up to a fixed depth. list walks every library and reads each skill's front matter for
 * its name and description, falling back to the folder name when the name is missing. detail and
 * save both resolve a request through skill_file and answer with detail_of. save accepts new
 * content only when the caller's baseRevision equals the revision of the text on disk, and keeps
 * the text it replaces as a JSON file in a per-skill history folder, which detail_of reads back
 * newest first.
 */
#include "skills.h"

#include <algorithm>

#include "arguments.h"
#include "clock_text.h"
#include "file_facts.h"
#include "front_matter.h"
#include "json_file.h"
#include "libraries.h"
#include "library_paths.h"
#include "library_walk.h"

namespace memory_standin::skills {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSkillFile = "SKILL.md";
// Passed to walk_library as the depth limit, so skill files deeper than this are not listed.
constexpr int kMaxDepth = 8;
// At most this many versions are returned; older files stay on disk.
constexpr std::size_t kMaxHistory = 50;

// Empty when the key is missing or its value is not a string.
std::string text_field(const json& fields, const char* key) {
  auto found = fields.find(key);
  return found != fields.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The skill files of one library, by relative path.
std::vector<std::string> skill_paths(const LibraryView& view) {
  std::vector<std::string> found;
  (void)walk_library(view, kMaxDepth, [&](const WalkedEntry& walked) {
    std::error_code entry_error;
    if (!walked.link && walked.entry.path().filename() == kSkillFile &&
        walked.entry.is_regular_file(entry_error))
      found.push_back(walked.relative);
    return true;
  });
  std::sort(found.begin(), found.end());
  return found;
}

// The folder of a skill's versions: one per skill file, named by the file's path digest.
fs::path history_folder(const json& library, std::string_view relative) {
  return libraries::history_root(library) / "skills" / revision_of(relative);
}

// The library and the skill file a request names; refuses anything that is not a skill file.
std::pair<json, fs::path> skill_file(Store& store, const std::string& library_id,
                                     const std::string& relative) {
  json library = libraries::require(store, library_id);
  // Checked on the path text before touching the disk; the file must then exist as a regular file.
  if (last_part(relative) != kSkillFile) refuse("这不是技能文件：" + relative);
  fs::path path = inside_library(libraries::root(library), relative);
  std::error_code error;
  if (!fs::is_regular_file(path, error)) refuse("技能不存在：" + relative);
  return {library, path};
}

json detail_of(const json& library, const std::string& relative, const std::string& content) {
  json history = json::array();
  std::vector<fs::path> kept;
  std::error_code error;
  // A history folder that does not exist sets the error, giving an empty history.
  for (fs::directory_iterator walk(history_folder(library, relative), error);
       !error && walk != fs::directory_iterator(); walk.increment(error))
    if (walk->path().extension() == ".json") kept.push_back(walk->path());
  // Reverse order of file names puts the newest replaced version first.
  std::sort(kept.rbegin(), kept.rend());
  for (const auto& path : kept) {
    if (history.size() == kMaxHistory) break;
    json version = read_json(path, json());
    // Files that do not parse or lack a text "content" are skipped and do not count toward the
    // limit.
    if (!version.is_object() || !version["content"].is_string()) continue;
    history.push_back({{"savedAt", version.value("savedAt", "")},
                       {"revision", revision_of(version["content"].get<std::string>())},
                       {"content", version["content"]}});
  }
  json warnings = json::array();
  if (text_field(split_front_matter(content).fields, "name").empty())
    warnings.push_back("技能缺少名称，已用目录名代替：" + relative);
  return {{"libraryId", library.value("id", "")}, {"path", relative},   {"content", content},
          {"revision", revision_of(content)},     {"history", history}, {"warnings", warnings}};
}

}  // namespace

json list(Store& store, const json&) {
  json items = json::array();
  json warnings = json::array();
  for (const auto& library : libraries::all(store)) {
    LibraryView view = view_of(library);
    for (const auto& relative : skill_paths(view)) {
      auto text = read_text(view.root / relative);
      if (!text) {
        warnings.push_back("技能文件暂时无法读取：" + relative);
        continue;
      }
      FrontMatter header = split_front_matter(*text);
      std::string directory = parent_text(relative);
      std::string name = text_field(header.fields, "name");
      if (name.empty()) {
        // A skill at the library's root has no folder, so it takes the library's name.
        name = directory.empty() ? library.value("name", "") : last_part(directory);
        warnings.push_back("技能缺少名称，已用目录名代替：" + relative);
      }
      items.push_back({{"name", name},
                       {"description", text_field(header.fields, "description")},
                       {"path", relative},
                       {"directory", directory},
                       {"libraryId", library.value("id", "")},
                       {"libraryName", library.value("name", "")}});
    }
  }
  return {{"items", items}, {"warnings", warnings}};
}

json detail(Store& store, const json& args) {
  std::string relative = text_argument(args, 1, "技能路径");
  auto [library, path] = skill_file(store, text_argument(args, 0, "资料库"), relative);
  auto content = read_text(path);
  if (!content) refuse("技能文件暂时无法读取：" + relative);
  // The cleaned path is used so differently spelled paths to one file share one history folder.
  return detail_of(library, *clean_relative_path(relative), *content);
}

json save(Store& store, const json& args) {
  const json& request = object_argument(args, 0);
  std::string relative = text_member(request, "path");
  auto [library, path] = skill_file(store, text_member(request, "libraryId"), relative);
  relative = *clean_relative_path(relative);
  std::string content = text_member(request, "content");
  auto current = read_text(path);
  if (!current) refuse("技能文件暂时无法读取：" + relative);
  // A save based on older text than is now on disk is refused, so concurrent edits are not
  // overwritten silently.
  if (text_member(request, "baseRevision") != revision_of(*current))
    refuse("技能内容已被修改，请刷新后再保存。");
  // Identical content writes nothing and adds no version.
  if (content != *current) {
    // Each replaced text is kept with the time it had been saved at; the file names sort by
    // the time it was replaced.
    std::error_code error;
    auto written = fs::last_write_time(path, error);
    // The version is stamped with the file's last modification time, or with now if that cannot be
    // read.
    auto saved_at = error ? std::chrono::system_clock::now() : system_time_of(written);
    // The old text is kept before the new one is written, so a failed history write leaves the
    // skill unchanged.
    write_json(history_folder(library, relative) /
                   (compact_time(std::chrono::system_clock::now()) + ".json"),
               {{"savedAt", iso_time(saved_at)}, {"path", relative}, {"content", *current}});
    write_text(path, content);
    store.changed();
  }
  return detail_of(library, relative, content);
}

}  // namespace memory_standin::skills

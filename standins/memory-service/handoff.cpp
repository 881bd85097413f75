/*
 * Writes a project handoff document in Markdown into its library's docs/handoffs folder. The
 * project is looked up in library manifests; failing that, its library comes from the first
 * matching handed-over record. Records are grouped by kind under the kSections headings in that
 * order. The file is named after the project and the current compact time.
 */
#include "handoff.h"

#include "arguments.h"
#include "clock_text.h"
#include "json_file.h"
#include "libraries.h"
#include "records.h"

namespace memory_standin {
namespace {

using json = nlohmann::json;

constexpr std::size_t kRecentActivities = 10;

struct Section {
  std::string_view heading;
  std::string_view kind;
};
constexpr Section kSections[] = {{"决定", "decision"},
                                 {"知识", "knowledge"},
                                 {"笔记", "note"},
                                 {"问答", "conversation"},
                                 {"最近活动", "activity"}};

// A file name part made of the project's name: no folder separators or control characters.
std::string file_name_part(std::string_view name) {
  std::string part;
  for (char c : name) {
    unsigned char byte = static_cast<unsigned char>(c);
    // Separators, colons and control bytes become '-', so "A/B: x" becomes "A-B- x".
    part.push_back(c == '/' || c == '\\' || c == ':' || byte < 0x20 ? '-' : c);
  }
  // A leading dot would make a hidden file, so the name gets a "project" prefix.
  if (part.empty() || part.front() == '.') part.insert(0, "project");
  return part.substr(0, 120);
}

bool handed_over(const json& record) {
  std::string status = record.value("status", "");
  return status == "confirmed" || status == "recorded";
}

}  // namespace

json export_handoff(Store& store, const json& args) {
  std::string project_id = text_argument(args, 0, "项目");
  if (project_id.empty()) refuse("请选择要交接的项目。");
  std::optional<json> library;
  std::string project_name = project_id;
  for (const auto& candidate : libraries::all(store)) {
    auto manifest = libraries::manifest(candidate);
    for (const auto& project : manifest ? array_member(*manifest, "projects") : json::array())
      if (!library && project.value("id", "") == project_id) {
        library = candidate;
        project_name = project.value("name", project_id);
      }
  }
  json chosen = json::array();
  for (const auto& record : records::all_records(store, library ? library->value("id", "") : ""))
    if (record.value("project", "") == project_id && handed_over(record)) {
      // With no manifest match, the first record sets the library; only records of that library
      // are kept.
      if (!library) library = libraries::find(store, record.value("libraryId", ""));
      if (library && record.value("libraryId", "") == library->value("id", ""))
        chosen.push_back(record);
    }
  if (!library) refuse("项目不存在：" + project_id);

  auto now = std::chrono::system_clock::now();
  std::string text = "# 项目交接：" + project_name + "\n\n生成时间：" + iso_time(now) +
                     "\n资料库：" + library->value("name", "") + "\n";
  for (const auto& section : kSections) {
    std::string part;
    std::size_t shown = 0;
    for (const auto& record : chosen) {
      if (record.value("kind", "") != section.kind) continue;
      // Activities stop at ten, in the order all_records returns them; other kinds are not capped.
      if (section.kind == "activity" && shown == kRecentActivities) break;
      ++shown;
      std::string date = record.value("occurredAt", "");
      part += "\n### " + record.value("title", "") + (date.empty() ? "" : "（" + date + "）") +
              "\n\n" + record.value("content", "") + "\n";
    }
    if (!part.empty()) text += "\n## " + std::string(section.heading) + "\n" + part;
  }
  if (chosen.empty()) text += "\n此项目还没有已确认的记录。\n";

  auto path = libraries::root(*library) / "docs" / "handoffs" /
              (file_name_part(project_name) + "-" + compact_time(now) + ".md");
  write_text(path, text);
  store.changed();
  return {
      {"path", path.string()}, {"libraryId", library->value("id", "")}, {"records", chosen.size()}};
}

}  // namespace memory_standin

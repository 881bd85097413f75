/*
 * Builds the catalogue's picture of a library and of each file in it. view_of gathers a library's
 * root, brain flag, history folder, exclusions and projects from the library entry and its
 * manifest. examine_file uses that view to set a place-based reason, category and project, and
 * reads the file only when it is small enough, readable and text. Front matter can then override
 * the title, category and project, mark the file private and, for records, add record details.
 * index_state_of and reason_text map reason strings to an index state and to the user's text.
 */
#include "file_facts.h"

#include <array>
#include <fstream>

#include "front_matter.h"
#include "json_file.h"
#include "libraries.h"
#include "library_paths.h"
#include "text_tools.h"

namespace memory_standin {
namespace {

constexpr std::size_t kExcerptCharacters = 160;

constexpr std::array<std::string_view, 5> kRecordKinds = {"note", "knowledge", "decision",
                                                          "conversation", "activity"};
constexpr std::array<std::string_view, 10> kCategories = {
    "knowledge",    "daily",    "weekly", "decision", "idea",
    "conversation", "activity", "note",   "skill",    "reference"};

// Matches whole path segments: "knowledge" holds "knowledge/a.md" but not "knowledge2/a.md". An
// empty folder matches nothing, so an unset history_folder protects nothing.
bool under(std::string_view relative, std::string_view folder) {
  if (folder.empty()) return false;
  return relative == folder || (relative.size() > folder.size() && relative.starts_with(folder) &&
                                relative[folder.size()] == '/');
}

// Tests the first character of every segment, so ".git/x" and "a/.cache/y" are hidden but "a.b/c"
// is not.
bool any_hidden_part(std::string_view relative) {
  std::size_t start = 0;
  while (start < relative.size()) {
    if (relative[start] == '.') return true;
    auto slash = relative.find('/', start);
    if (slash == std::string_view::npos) break;
    start = slash + 1;
  }
  return false;
}

bool is_ledger(std::string_view relative) {
  auto name = last_part(relative);
  // Catches both "acct.ledger" and "acct.ledger.md".
  return name.ends_with(".ledger") || name.find(".ledger.") != std::string::npos;
}

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view value) {
  for (auto entry : list)
    if (entry == value) return true;
  return false;
}

// The category a file's folder gives it.
std::string category_by_place(const LibraryView& view, std::string_view relative) {
  if (last_part(relative) == "SKILL.md") return "skill";
  if (!view.brain) return "reference";
  if (under(relative, "memory/daily")) return "daily";
  if (under(relative, "memory/weekly")) return "weekly";
  if (under(relative, "knowledge/decisions")) return "decision";
  if (under(relative, "knowledge")) return "knowledge";
  if (under(relative, "ideas")) return "idea";
  if (under(relative, "conversations")) return "conversation";
  if (under(relative, "skills") || under(relative, ".agents/skills")) return "skill";
  if (under(relative, "docs") || under(relative, "attachments")) return "reference";
  return "note";
}

std::string text_field(const json& fields, const char* key) {
  auto found = fields.find(key);
  return found != fields.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// The first "# " heading of the body, if any.
std::string first_heading(std::string_view body) {
  std::size_t at = 0;
  while (at < body.size()) {
    auto end = body.find('\n', at);
    if (end == std::string_view::npos) end = body.size();
    auto line = body.substr(at, end - at);
    if (line.starts_with("# ")) return trimmed_text(line.substr(2));
    at = end + 1;
  }
  return {};
}

// The body without headings and list marks, shortened.
std::string excerpt_of(std::string_view body) {
  std::string kept;
  std::size_t at = 0;
  // Gathering stops at twice the excerpt length, so a long body is not copied whole. Every line
  // starting with '#' is dropped, and the kept lines are joined with spaces.
  while (at < body.size() && character_count(kept) < kExcerptCharacters * 2) {
    auto end = body.find('\n', at);
    if (end == std::string_view::npos) end = body.size();
    auto line = body.substr(at, end - at);
    at = end + 1;
    if (line.starts_with('#')) continue;
    kept.append(line);
    kept.push_back(' ');
  }
  std::string shown = collapsed_blanks(kept);
  if (character_count(shown) <= kExcerptCharacters) return shown;
  // For example, 200 characters after collapsing become the first 160 plus an ellipsis.
  return first_characters(shown, kExcerptCharacters) + "…";
}

}  // namespace

LibraryView view_of(const json& library) {
  LibraryView view;
  view.library = library;
  view.root = libraries::root(library);
  view.brain = library.value("category", "") == "brain";
  for (const auto& folder : library.value("excludes", json::array()))
    if (folder.is_string()) view.exclusions.push_back(folder.get<std::string>());
  if (auto manifest = libraries::manifest(library)) {
    json folders = manifest->value("folders", json::object());
    // The folder defaults to "history" when the manifest lacks a folders object or a history
    // entry. A non-brain library without a manifest keeps an empty history folder.
    view.history_folder = folders.is_object() ? folders.value("history", "history") : "history";
    for (const auto& folder : array_member(*manifest, "exclusions"))
      if (folder.is_string()) view.exclusions.push_back(folder.get<std::string>());
    // These projects are what project_of_place searches, first match wins.
    view.projects = array_member(*manifest, "projects");
  } else if (view.brain) {
    view.history_folder = "history";
  }
  return view;
}

std::string reason_by_place(const LibraryView& view, std::string_view relative, bool is_link) {
  if (is_link) return "link";
  // Any hidden segment makes a place protected, except places under .agents, so .agents/skills
  // stays searchable.
  if (any_hidden_part(relative) && !under(relative, ".agents")) return "protected";
  if (under(relative, view.history_folder)) return "protected";
  if (is_ledger(relative)) return "ledger";
  // Covers exclusions from both the library entry and its manifest.
  for (const auto& folder : view.exclusions)
    if (under(relative, folder)) return "outside-index";
  return "";
}

std::string index_state_of(std::string_view reason) {
  if (reason.empty()) return "indexed";
  if (reason == "private" || reason == "ledger" || reason == "protected") return "excluded";
  if (reason == "unsupported" || reason == "too-large") return "unsupported";
  return "not-indexed";
}

std::string reason_text(std::string_view reason) {
  if (reason == "private") return "私密内容，不进入共享检索";
  if (reason == "ledger") return "专用账号台账，不参与搜索或智能体读取";
  if (reason == "protected") return "系统或受保护内容，不参与检索";
  if (reason == "link") return "链接未跟随，请在本机核对目标";
  if (reason == "unsupported") return "此格式暂不支持正文检索";
  if (reason == "too-large") return "文件超过阅读上限，请在本机打开";
  if (reason == "outside-index") return "可按目录浏览，未纳入全文检索";
  if (reason == "unreadable") return "暂时无法读取，请检查来源";
  return "";
}

std::string project_of_place(const LibraryView& view, std::string_view relative) {
  for (const auto& project : view.projects)
    if (under(relative, project.value("path", ""))) return project.value("id", "");
  return "";
}

FileFacts examine_file(const LibraryView& view, const std::string& relative,
                       const std::filesystem::path& path) {
  FileFacts facts;
  facts.path = relative;
  facts.reason = reason_by_place(view, relative, false);
  facts.title = std::filesystem::path(relative).stem().string();
  facts.category = category_by_place(view, relative);
  facts.project = project_of_place(view, relative);
  std::error_code error;
  facts.size = std::filesystem::file_size(path, error);
  auto written = std::filesystem::last_write_time(path, error);
  if (!error) facts.modified = system_time_of(written);
  // Each content reason below is set only when no reason exists yet. A place reason therefore
  // wins, for example "outside-index" over "too-large".
  if (facts.size > kReadLimit) {
    if (facts.reason.empty()) facts.reason = "too-large";
    return facts;
  }
  auto bytes = read_text(path);
  if (!bytes) {
    if (facts.reason.empty()) facts.reason = "unreadable";
    return facts;
  }
  // The revision is taken before the text check, so binary files get one too.
  facts.revision = revision_of(*bytes);
  if (!looks_like_text(*bytes)) {
    if (facts.reason.empty()) facts.reason = "unsupported";
    return facts;
  }
  FrontMatter header = split_front_matter(*bytes);
  const json& fields = header.fields;
  // A private flag in an excluded folder leaves the reason as "outside-index".
  if (fields.value("private", false) == true && facts.reason.empty()) facts.reason = "private";
  std::string title = text_field(fields, "title");
  if (title.empty()) title = text_field(fields, "name");
  // Title order: the title field, then name, then the first heading, else the file stem set
  // earlier.
  if (title.empty()) title = first_heading(header.body);
  if (!title.empty()) facts.title = title;
  facts.excerpt = excerpt_of(header.body);
  std::string category = text_field(fields, "category");
  std::string kind = text_field(fields, "kind");
  // A record needs all three: a place under memory/records, a non-empty id, and a kind from
  // kRecordKinds.
  bool record = under(relative, "memory/records") && !text_field(fields, "id").empty() &&
                listed(kRecordKinds, kind);
  // A listed category wins over the record's kind; an unlisted category is ignored.
  if (listed(kCategories, category))
    facts.category = category;
  else if (record)
    facts.category = kind;
  if (std::string project = text_field(fields, "project"); !project.empty())
    facts.project = project;
  if (record) {
    facts.record_id = text_field(fields, "id");
    facts.record_status = text_field(fields, "status");
    facts.recorded_at = text_field(fields, "occurredAt");
  }
  facts.search_text = folded(facts.title + "\n" + header.body);
  return facts;
}

}  // namespace memory_standin

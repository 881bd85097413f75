/*
 * Keeps a library's memory records as Markdown files with a front-matter header under
 * memory/records, one file per record named by its id, and answers the notebook page's list, save
 * and history requests. record_of turns file bytes into the JSON the pages see, adding libraryId,
 * a revision derived from the bytes and the file path. file_text writes the reverse and leaves
 * those derived fields out. A save checks the caller's base revision against the stored one and
 * copies the file being replaced into the library's history folder first. It may also mark older
 * confirmed decisions as superseded. Listing loads every record of the chosen libraries, then
 * filters it, pages it and adds the known projects.
 */
#include "records.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "arguments.h"
#include "clock_text.h"
#include "front_matter.h"
#include "ids.h"
#include "json_file.h"
#include "libraries.h"
#include "text_tools.h"

namespace memory_standin::records {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFolder = "memory/records";
constexpr std::size_t kTitleCharacters = 200;
constexpr std::size_t kProjectCharacters = 100;
constexpr std::int64_t kMaxLimit = 200;
// The kinds a record file may carry; a file with any other kind is not read as a record.
constexpr std::array<std::string_view, 5> kKinds = {"note", "knowledge", "decision", "conversation",
                                                    "activity"};
// save_note accepts only these statuses; reading a record does not check its status.
constexpr std::array<std::string_view, 5> kStatuses = {"draft", "recorded", "confirmed",
                                                       "superseded", "archived"};
constexpr std::string_view kChanged = "记录已被修改，请刷新后再保存。";

template <std::size_t N>
bool listed(const std::array<std::string_view, N>& list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Allows 1 to 64 ASCII letters, digits, hyphens or underscores. Since slashes and dots are
// excluded, an id joined into a file name stays a single name inside the records folder.
bool safe_id(std::string_view id) {
  return !id.empty() && id.size() <= 64 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_';
  });
}

fs::path file_of(const json& library, std::string_view id) {
  return libraries::root(library) / kFolder / (std::string(id) + ".md");
}

std::string text_field(const json& fields, const char* key) {
  auto found = fields.find(key);
  return found != fields.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Accepts one string or a list: "a" gives ["a"], ["a", "", 3] gives ["a"], and anything else gives
// an empty list.
json id_list(const json& value) {
  json ids = json::array();
  if (value.is_string() && !value.get<std::string>().empty()) ids.push_back(value);
  if (value.is_array())
    for (const auto& id : value)
      if (id.is_string() && !id.get<std::string>().empty()) ids.push_back(id);
  return ids;
}

// A record file as the pages see it, or nothing when it is not a record.
std::optional<json> record_of(const json& library, const std::string& bytes) {
  FrontMatter header = split_front_matter(bytes);
  const json& fields = header.fields;
  std::string id = text_field(fields, "id");
  std::string kind = text_field(fields, "kind");
  // The loaders report a file failing any of these checks as unreadable instead of showing it.
  if (!header.present || !safe_id(id) || !listed(kKinds, kind)) return std::nullopt;
  json source = fields.value("source", json::object());
  if (!source.is_object()) source = json::object();
  // libraryId and path are rebuilt from the library and the id on every read, and revision is
  // derived from the bytes; none of the three is stored in the file.
  return json{{"id", id},
              {"libraryId", library.value("id", "")},
              {"title", text_field(fields, "title")},
              {"content", header.body},
              {"project", text_field(fields, "project")},
              {"kind", kind},
              {"status", text_field(fields, "status")},
              {"occurredAt", text_field(fields, "occurredAt")},
              {"updatedAt", text_field(fields, "updatedAt")},
              {"createdAt", text_field(fields, "createdAt")},
              {"revision", revision_of(bytes)},
              {"supersedes", id_list(fields.value("supersedes", json()))},
              {"source",
               {{"client", source.value("client", "")},
                {"conversationId", source.value("conversationId", "")},
                {"path", std::string(kFolder) + "/" + id + ".md"}}}};
}

std::string file_text(const json& record) {
  json source = record.value("source", json::object());
  // The path is derived on read, so it is dropped here; libraryId and revision are not written
  // either.
  source.erase("path");
  return join_front_matter({{"id", record["id"]},
                            {"title", record["title"]},
                            {"kind", record["kind"]},
                            {"status", record["status"]},
                            {"project", record["project"]},
                            {"occurredAt", record["occurredAt"]},
                            {"createdAt", record["createdAt"]},
                            {"updatedAt", record["updatedAt"]},
                            {"supersedes", record["supersedes"]},
                            {"source", source}},
                           record.value("content", ""));
}

struct Loaded {
  json records = json::array();
  json warnings = json::array();
};

void load_library(const json& library, Loaded& loaded) {
  fs::path folder = libraries::root(library) / kFolder;
  std::error_code error;
  // A library without a records folder adds no records and no warning.
  if (!fs::is_directory(folder, error)) return;
  for (fs::directory_iterator walk(folder, error); !error && walk != fs::directory_iterator();
       walk.increment(error)) {
    // Non-Markdown entries and symlinks are skipped silently. Only .md files that fail to read or
    // parse become warnings, naming the library and the file.
    if (walk->path().extension() != ".md" || walk->is_symlink(error)) continue;
    auto bytes = read_text(walk->path());
    auto record = bytes ? record_of(library, *bytes) : std::nullopt;
    if (record)
      loaded.records.push_back(std::move(*record));
    else
      loaded.warnings.push_back("记录文件无法读取：" + library.value("name", "") + " · " +
                                walk->path().filename().string());
  }
}

Loaded load_all(Store& store, std::string_view library_id) {
  Loaded loaded;
  // An empty library_id loads every library.
  for (const auto& library : libraries::all(store))
    if (library_id.empty() || library.value("id", "") == library_id) load_library(library, loaded);
  // Newest updatedAt first, compared as text; the stable sort keeps directory order for ties.
  std::stable_sort(loaded.records.begin(), loaded.records.end(), [](const json& a, const json& b) {
    return a.value("updatedAt", "") > b.value("updatedAt", "");
  });
  return loaded;
}

std::optional<json> read_record(const json& library, std::string_view id) {
  // An id that fails safe_id is treated as absent without touching the disk.
  if (!safe_id(id)) return std::nullopt;
  auto bytes = read_text(file_of(library, id));
  return bytes ? record_of(library, *bytes) : std::nullopt;
}

// Keeps the version about to be replaced.
void keep_version(const json& library, const json& record) {
  // Copies the file's current bytes rather than the JSON, so the history holds the file exactly as
  // it was. If the file cannot be read, nothing is kept.
  auto bytes = read_text(file_of(library, record.value("id", "")));
  if (!bytes) return;
  // Each record gets its own history folder, holding files named by save time and revision;
  // note_history reads them back from here.
  fs::path folder = libraries::history_root(library) / "records" / record.value("id", "");
  write_text(folder / (compact_time(std::chrono::system_clock::now()) + "-" +
                       record.value("revision", "") + ".md"),
             *bytes);
}

json write_record(const json& library, json record) {
  std::string text = file_text(record);
  write_text(file_of(library, record.value("id", "")), text);
  // Re-reads the text just written, so the answer carries its new revision and path. The record
  // must have a safe id and a listed kind, or there is nothing to dereference.
  return *record_of(library, text);
}

// The query must already be folded; title and content are folded here before the substring search.
bool contains_folded(const json& record, const std::string& query) {
  return folded(record.value("title", "")).find(query) != std::string::npos ||
         folded(record.value("content", "")).find(query) != std::string::npos;
}

// Manifest projects come from every library, whatever library the listing was limited to.
// Record-named projects come only from the records passed in.
json projects_of(Store& store, const json& records) {
  json projects = json::array();
  // Keyed by library id and project id, so the same name in two libraries appears twice, but only
  // once within one library.
  std::set<std::pair<std::string, std::string>> seen;
  for (const auto& library : libraries::all(store)) {
    auto manifest = libraries::manifest(library);
    if (!manifest) continue;
    for (const auto& project : array_member(*manifest, "projects")) {
      seen.insert({library.value("id", ""), project.value("id", "")});
      projects.push_back({{"libraryId", library["id"]},
                          {"id", project.value("id", "")},
                          {"name", project.value("name", "")},
                          {"status", project.value("status", "active")}});
    }
  }
  // Libraries without a manifest name their projects freely in each record.
  for (const auto& record : records) {
    std::string project = record.value("project", "");
    // insert(...).second is false for a pair already seen. A second record naming alpha in the
    // same library is therefore skipped, and each pair is added once.
    if (project.empty() || !seen.insert({record.value("libraryId", ""), project}).second) continue;
    projects.push_back({{"libraryId", record["libraryId"]},
                        {"id", project},
                        {"name", project},
                        {"status", "active"}});
  }
  return projects;
}

// A project library's record names one of its projects, or none (global content).
void require_project(const json& library, const std::string& project) {
  auto manifest = libraries::manifest(library);
  // A library with no manifest accepts any project name, and an empty name always passes.
  if (!manifest || project.empty()) return;
  for (const auto& entry : array_member(*manifest, "projects"))
    if (entry.value("id", "") == project) return;
  refuse("项目不存在：" + project);
}

std::string event_date(const std::string& given) {
  if (given.empty()) return {};
  if (is_date_text(given)) return given;
  // A timestamp such as YYYY-MM-DDThh:mm:ssZ keeps only its first ten characters, and only if the
  // whole text parses as an ISO time. Anything else is refused.
  if (given.size() > 10 && is_date_text(given.substr(0, 10)) && parse_iso_time(given))
    return given.substr(0, 10);
  refuse("事件日期格式无效，请使用 YYYY-MM-DD。");
}

// The confirmed decisions a confirmed decision replaces are marked superseded.
std::vector<json> superseded_by(const json& library, const json& record) {
  std::vector<json> replaced;
  // Only a confirmed decision replaces anything; for other records supersedes is stored but has no
  // effect.
  if (record["kind"] != "decision" || record["status"] != "confirmed") return replaced;
  for (const auto& id : record["supersedes"]) {
    if (id == record["id"]) refuse("决定不能替代它自己。");
    auto old = read_record(library, id.get<std::string>());
    if (!old) refuse("要替代的决定不存在：" + id.get<std::string>());
    if ((*old)["kind"] != "decision") refuse("只能替代以前的决定：" + id.get<std::string>());
    // An older decision that is not confirmed is skipped without refusing and stays as it is.
    if ((*old)["status"] != "confirmed") continue;
    // Content without a project is a group of its own: a global decision never replaces a
    // project's, nor the other way round.
    if (old->value("project", "") != record.value("project", ""))
      refuse("只能替代同一项目的决定：" + id.get<std::string>());
    replaced.push_back(std::move(*old));
  }
  return replaced;
}

// Without `project` the records of every project; with it, only that project's, an empty text
// meaning the records that belong to no project.
std::optional<std::string> project_filter(const json& request) {
  // A null project counts as absent, so it lists every project rather than the unassigned records.
  if (!request.contains("project") || request["project"].is_null()) return std::nullopt;
  return text_member(request, "project");
}

}  // namespace

json all_records(Store& store, std::string_view library_id) {
  return load_all(store, library_id).records;
}

json notebook_state(Store& store, const json& args) {
  const json& request = object_argument(args, 0);
  std::string library_id = text_member(request, "libraryId");
  std::optional<std::string> project = project_filter(request);
  std::string query = folded(trimmed_text(text_member(request, "query")));
  std::string kind = text_member(request, "kind");
  std::string status = text_member(request, "status");
  // Defaults to 30. A limit of 0 becomes 1, 500 becomes 200, and a negative offset becomes 0.
  auto limit = std::clamp<std::int64_t>(int_member(request, "limit", 30), 1, kMaxLimit);
  auto offset = std::max<std::int64_t>(0, int_member(request, "offset", 0));
  // A named library must exist, so an unknown id refuses instead of listing nothing.
  if (!library_id.empty()) libraries::require(store, library_id);

  Loaded loaded = load_all(store, library_id);
  json matching = json::array();
  for (const auto& record : loaded.records) {
    if (project && record.value("project", "") != *project) continue;
    if (!kind.empty() && record.value("kind", "") != kind) continue;
    if (!status.empty() && record.value("status", "") != status) continue;
    if (!query.empty() && !contains_folded(record, query)) continue;
    matching.push_back(record);
  }
  json page = json::array();
  // Paging follows filtering. With 45 matches, offset 40 and limit 30 give matches 40 to 44, while
  // total stays 45.
  for (auto i = static_cast<std::size_t>(offset);
       i < matching.size() && page.size() < static_cast<std::size_t>(limit); ++i)
    page.push_back(matching[i]);
  // projects is built from all loaded records, not the filtered page, so the project list does not
  // shrink with the filters.
  return {{"records", page},
          {"total", matching.size()},
          {"projects", projects_of(store, loaded.records)},
          {"warnings", loaded.warnings}};
}

json save_note(Store& store, const json& args) {
  const json& request = object_argument(args, 0);
  json library = libraries::require(store, text_member(request, "libraryId"));
  std::string id = text_member(request, "id");
  std::string title = trimmed_text(text_member(request, "title"));
  std::string content = text_member(request, "content");
  std::string project = trimmed_text(text_member(request, "project"));
  std::string kind = text_member(request, "kind", "note");
  std::string status = text_member(request, "status", "draft");
  // Every input check comes before anything is written, so a refusal leaves the library unchanged.
  if (title.empty()) refuse("标题不能为空。");
  if (character_count(title) > kTitleCharacters) refuse("标题最多 200 个字符。");
  if (trimmed_text(content).empty()) refuse("内容不能为空。");
  if (character_count(project) > kProjectCharacters) refuse("项目名称最多 100 个字符。");
  if (!listed(kKinds, kind)) refuse("记录类型无效：" + kind);
  if (!listed(kStatuses, status)) refuse("记录状态无效：" + status);
  require_project(library, project);
  std::string occurred = event_date(text_member(request, "occurredAt"));

  std::optional<json> old;
  // An empty id creates a new record; a given id must name an existing one.
  if (!id.empty()) {
    old = read_record(library, id);
    if (!old) refuse("记录不存在或已被删除：" + id);
    std::string base = text_member(request, "baseRevision");
    // baseRevision must equal the stored revision. If the file changed after the client loaded it,
    // the save is refused and the client has to reload.
    if (base.empty() || base != (*old)["revision"]) refuse(kChanged);
    if ((*old)["kind"] == "activity" && kind != "activity") refuse("活动摘要不能改成其他类型。");
    if ((*old)["kind"] != "activity" && kind == "activity") refuse("不能把记录改成活动摘要。");
  }
  // Activity summaries take only the recorded or archived status, for new and existing records
  // alike.
  if (kind == "activity" && status != "recorded" && status != "archived")
    refuse("活动摘要只能是已记录或已归档。");

  std::string now = iso_now();
  // An edit starts from the stored record and keeps its id, createdAt and source. A new record
  // gets a fresh id and an empty source.
  json record = old ? *old
                    : json{{"id", new_id("rec")},
                           {"createdAt", now},
                           {"source", {{"client", ""}, {"conversationId", ""}}}};
  record["title"] = title;
  record["content"] = content;
  record["project"] = project;
  record["kind"] = kind;
  record["status"] = status;
  record["occurredAt"] = occurred;
  record["updatedAt"] = now;
  // supersedes is replaced from each request, so leaving it out clears the list.
  record["supersedes"] = id_list(request.value("supersedes", json()));
  record["libraryId"] = library["id"];
  // Checked before any write, so a bad supersedes reference refuses with nothing saved.
  auto replaced = superseded_by(library, record);

  // The old file goes to history before it is overwritten; a new record has no old version.
  if (old) keep_version(library, *old);
  json saved = write_record(library, record);
  // Each replaced decision gets its own history copy before its status becomes superseded.
  for (auto& decision : replaced) {
    keep_version(library, decision);
    decision["status"] = "superseded";
    decision["updatedAt"] = now;
    write_record(library, decision);
  }
  // One change notice covers the record and every decision it replaced.
  store.changed();
  return saved;
}

json note_history(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  std::string id = text_argument(args, 1, "记录");
  auto current = read_record(library, id);
  if (!current) refuse("记录不存在或已被删除：" + id);
  // savedAt reports each version's updatedAt.
  auto version_of = [](const json& record, bool is_current) {
    return json{{"revision", record["revision"]},
                {"savedAt", record["updatedAt"]},
                {"current", is_current},
                {"title", record["title"]},
                {"content", record["content"]},
                {"project", record["project"]},
                {"kind", record["kind"]},
                {"status", record["status"]},
                {"occurredAt", record["occurredAt"]},
                {"supersedes", record["supersedes"]}};
  };
  json revisions = json::array({version_of(*current, true)});
  std::vector<fs::path> kept;
  std::error_code error;
  fs::path folder = libraries::history_root(library) / "records" / id;
  // A record that was never edited has no history folder. The error ends the walk, and only the
  // current version is returned.
  for (fs::directory_iterator walk(folder, error); !error && walk != fs::directory_iterator();
       walk.increment(error))
    if (walk->path().extension() == ".md") kept.push_back(walk->path());
  // Sorted by file name, highest first; since the names begin with the save time, this orders the
  // versions by that prefix.
  std::sort(kept.rbegin(), kept.rend());
  for (const auto& path : kept) {
    auto bytes = read_text(path);
    auto record = bytes ? record_of(library, *bytes) : std::nullopt;
    // History files that no longer parse are skipped without a warning.
    if (record) revisions.push_back(version_of(*record, false));
  }
  return {{"revisions", revisions}};
}

// Writes a new record with no checks of its own: kind, status, title and project are taken as
// given. Callers must pass a listed kind, and supersedes stays empty.
json create(Store& store, const json& library, const NewRecord& fields) {
  std::string now = iso_now();
  // A non-object source becomes an empty client and conversation id.
  json source =
      fields.source.is_object() ? fields.source : json{{"client", ""}, {"conversationId", ""}};
  json record = {{"id", new_id("rec")},
                 {"libraryId", library["id"]},
                 {"title", fields.title},
                 {"content", fields.content},
                 {"project", fields.project},
                 {"kind", fields.kind},
                 {"status", fields.status},
                 {"occurredAt", ""},
                 {"createdAt", now},
                 {"updatedAt", now},
                 {"supersedes", json::array()},
                 {"source", source}};
  json saved = write_record(library, record);
  store.changed();
  return saved;
}

}  // namespace memory_standin::records

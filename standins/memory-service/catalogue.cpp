/*
 * Serves the files tab from each library's folder and its in-memory index. list refreshes the
 * index of every library it includes, filters the indexed files by query terms and category, then
 * sorts and pages them; directory lists one folder straight from disk and classifies each entry;
 * read opens one file inside a library, checks it may be shown and that its revision still
 * matches, and returns a window of its lines with the agent, search and backup status of that
 * place. Request paths go through inside_library before any disk access.
 */
#include "catalogue.h"

#include <algorithm>
#include <set>

#include "agent_access.h"
#include "arguments.h"
#include "catalogue_index.h"
#include "file_facts.h"
#include "json_file.h"
#include "libraries.h"
#include "library_paths.h"
#include "text_tools.h"

namespace memory_standin::catalogue {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kQueryCharacters = 200;
constexpr std::int64_t kMaxListLimit = 200;
constexpr std::int64_t kMaxDirectoryLimit = 500;
constexpr std::int64_t kMaxLineCount = 2000;

std::int64_t bounded(std::int64_t value, std::int64_t low, std::int64_t high) {
  return std::clamp(value, low, high);
}

std::vector<std::string> query_terms(std::string query) {
  // The trimmed query is cut to kQueryCharacters, folded and split on spaces, tabs and newlines;
  // runs of separators give no empty terms, e.g. "a  b" yields two terms.
  query = folded(first_characters(trimmed_text(query), kQueryCharacters));
  std::vector<std::string> terms;
  std::size_t start = 0;
  while (start < query.size()) {
    auto end = query.find_first_of(" \t\n", start);
    if (end == std::string::npos) end = query.size();
    if (end > start) terms.push_back(query.substr(start, end - start));
    start = end + 1;
  }
  return terms;
}

// Every term must occur; a term in the title weighs more than one in the body.
std::optional<std::size_t> relevance(const FileFacts& facts,
                                     const std::vector<std::string>& terms) {
  // Only the title is folded here; the body is matched as facts.search_text already holds it.
  std::string title = folded(facts.title);
  std::size_t score = 0;
  for (const auto& term : terms) {
    // A term missing from the body rejects the file even when the title holds it.
    std::size_t in_text = occurrences(facts.search_text, term, 50);
    if (in_text == 0) return std::nullopt;
    // Each title hit adds 10, e.g. a term found 3 times in the body and once in the title adds 13.
    score += in_text + 10 * occurrences(title, term, 5);
  }
  return score;
}

json item_of(const LibraryView& view, const FileFacts& facts) {
  std::string library_id = view.library.value("id", "");
  // The id joins library id and relative path with a colon, so equal paths in two libraries stay
  // apart.
  return {{"id", library_id + ":" + facts.path},
          {"libraryId", library_id},
          {"libraryName", view.library.value("name", "")},
          {"path", facts.path},
          {"title", facts.title},
          {"excerpt", facts.excerpt},
          {"category", facts.category},
          {"project", facts.project},
          {"recordStatus", facts.record_status},
          {"modifiedAt", iso_time(facts.modified)},
          {"revision", facts.revision}};
}

// available is a live check of the library's root, made even for libraries that list skips.
json source_of(const json& library) {
  std::error_code error;
  return {{"libraryId", library.value("id", "")},
          {"name", library.value("name", "")},
          {"root", library.value("localPath", "")},
          {"available", fs::is_directory(libraries::root(library), error)},
          {"isTest", libraries::is_test(library)}};
}

struct Found {
  json item;
  std::size_t score = 0;
  std::string modified;
};

// A failed time lookup shows as null instead of refusing the whole listing.
json modified_at(const fs::path& path) {
  std::error_code error;
  auto written = fs::last_write_time(path, error);
  if (error) return nullptr;
  return iso_time(system_time_of(written));
}

// The reason an entry on disk is shown with, and whether it is a folder, file or link.
json entry_of(const LibraryView& view, const fs::directory_entry& entry) {
  std::error_code error;
  std::string relative = relative_text(view.root, entry.path());
  // A link is never treated as a folder or file: it gets no size and its target is not examined.
  bool link = entry.is_symlink(error);
  bool folder = !link && entry.is_directory(error);
  std::string reason = reason_by_place(view, relative, link);
  std::uintmax_t size = 0;
  if (!link && !folder) {
    size = entry.file_size(error);
    // Files over kReadLimit are marked too-large without being read; other files are examined only
    // when their place gives no reason.
    if (reason.empty() && size > kReadLimit) reason = "too-large";
    if (reason.empty()) {
      FileFacts facts = examine_file(view, relative, entry.path());
      reason = facts.reason;
    }
  }
  return {{"path", relative},
          {"name", entry.path().filename().string()},
          {"kind", link     ? "link"
                   : folder ? "directory"
                            : "file"},
          {"size", size},
          {"modifiedAt", modified_at(entry.path())},
          {"indexState", index_state_of(reason)},
          {"reason", reason}};
}

// Only a local-or-backup library whose syncMode is local is known to be outside backups; every
// other case is unknown.
std::string backup_state(const json& library) {
  if (libraries::is_local_or_backup(library) && library.value("syncMode", "") == "local")
    return "excluded";
  return "unknown";
}

// Which part of a library an agent's scope covers.
std::string scope_of(std::string_view category, std::string_view relative) {
  // Order matters: a skill category wins even under memory/, then memory paths and categories, and
  // everything else is knowledge.
  if (category == "skill") return "skills";
  if (relative.starts_with("memory/") || relative.starts_with("conversations/") ||
      category == "conversation" || category == "activity" || category == "daily" ||
      category == "weekly")
    return "memory";
  return "knowledge";
}

}  // namespace

json list(Store& store, const json& args) {
  const json& request = object_argument(args, 0);
  std::string library_id = text_member(request, "libraryId");
  std::string category = text_member(request, "category");
  std::string sort = text_member(request, "sort", "modified");
  bool include_tests = bool_member(request, "includeTests", false);
  // Negative offsets count as 0 and limit is held to 1..200, e.g. limit 0 becomes 1.
  auto offset = std::max<std::int64_t>(0, int_member(request, "offset", 0));
  auto limit = bounded(int_member(request, "limit", 30), 1, kMaxListLimit);
  auto terms = query_terms(text_member(request, "query"));
  if (!library_id.empty()) libraries::require(store, library_id);

  json sources = json::array();
  json counts = json::object();
  std::set<std::string> warnings;
  std::vector<Found> found;
  for (const auto& library : libraries::all(store)) {
    // Every library is listed as a source, including those skipped just below.
    sources.push_back(source_of(library));
    // A named library is taken alone, even a test one; without a name, test libraries are skipped
    // unless includeTests is set.
    if (!library_id.empty() ? library.value("id", "") != library_id
                            : libraries::is_test(library) && !include_tests)
      continue;
    LibraryView view = view_of(library);
    LibraryIndex index = refreshed_index(store, view);
    if (!index.available) warnings.insert("资料来源不可用：" + library.value("name", ""));
    warnings.insert(index.warnings.begin(), index.warnings.end());
    for (const FileFacts* facts : index.files) {
      // Files with any reason, such as protected or too large, stay out of both the results and
      // the counts.
      if (!facts->reason.empty()) continue;
      std::size_t score = 0;
      if (!terms.empty()) {
        auto scored = relevance(*facts, terms);
        if (!scored) continue;
        score = *scored;
      }
      // Counts are taken after the query filter but before the category filter, so each category
      // shows how many matches it would give.
      counts[facts->category] = counts.value(facts->category, 0) + 1;
      if (!category.empty() && facts->category != category) continue;
      found.push_back({item_of(view, *facts), score, iso_time(facts->modified)});
    }
  }
  // Relevance sorting needs query terms; otherwise, and for equal scores, the later modifiedAt
  // text sorts first, and stable_sort keeps the index's path order among full ties.
  bool by_relevance = sort == "relevance" && !terms.empty();
  std::stable_sort(found.begin(), found.end(), [&](const Found& a, const Found& b) {
    if (by_relevance && a.score != b.score) return a.score > b.score;
    return a.modified > b.modified;
  });
  json items = json::array();
  // Paging runs over the sorted matches; an offset past the end gives an empty page, and total
  // below counts all matches.
  for (std::size_t i = static_cast<std::size_t>(offset);
       i < found.size() && items.size() < static_cast<std::size_t>(limit); ++i)
    items.push_back(std::move(found[i].item));
  // The warnings set drops duplicates and orders them.
  return {{"items", items},
          {"total", found.size()},
          {"counts", counts},
          {"sources", sources},
          {"warnings", json(warnings)}};
}

json directory(Store& store, const json& args) {
  const json& request = object_argument(args, 0);
  json library = libraries::require(store, text_member(request, "libraryId"));
  std::string relative = text_member(request, "path");
  bool show_hidden = bool_member(request, "showHidden", false);
  auto offset = std::max<std::int64_t>(0, int_member(request, "offset", 0));
  auto limit = bounded(int_member(request, "limit", 100), 1, kMaxDirectoryLimit);
  LibraryView view = view_of(library);
  std::error_code error;
  // The root is checked on its own so a missing library folder gets its own message instead of a
  // missing-directory one.
  if (!fs::is_directory(view.root, error))
    refuse("资料来源不可用，请检查资料目录：" + library.value("name", ""));
  fs::path folder = inside_library(view.root, relative);
  if (!fs::is_directory(folder, error)) refuse("目录不存在：" + relative);

  std::vector<fs::directory_entry> entries;
  json warnings = json::array();
  fs::directory_iterator walk(folder, error);
  // Iteration stops at the first error, keeping the entries read so far and reporting the error as
  // a warning.
  for (; !error && walk != fs::directory_iterator(); walk.increment(error)) {
    std::string name = walk->path().filename().string();
    // Names starting with a dot are hidden unless showHidden is set.
    if (!show_hidden && name.starts_with('.')) continue;
    entries.push_back(*walk);
  }
  if (error) warnings.push_back("目录未能完整读取：" + error.message());
  // Real folders come first, links sort among files, and each group is ordered by file name.
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
    std::error_code ignored;
    bool a_folder = a.is_directory(ignored) && !a.is_symlink(ignored);
    bool b_folder = b.is_directory(ignored) && !b.is_symlink(ignored);
    if (a_folder != b_folder) return a_folder;
    return a.path().filename() < b.path().filename();
  });
  json shown = json::array();
  // Only the shown page goes through entry_of, which may examine each file; e.g. 250 entries,
  // offset 200 and limit 100 give end 250 and no nextOffset.
  auto end = std::min<std::size_t>(entries.size(), static_cast<std::size_t>(offset + limit));
  for (auto i = static_cast<std::size_t>(offset); i < end; ++i)
    shown.push_back(entry_of(view, entries[i]));
  json answer = {{"path", relative_text(view.root, folder)},
                 {"entries", shown},
                 {"total", entries.size()},
                 {"warnings", warnings}};
  // nextOffset appears only when entries remain after this page.
  if (end < entries.size()) answer["nextOffset"] = end;
  return answer;
}

json read(Store& store, const json& args) {
  const json& request = object_argument(args, 0);
  json library = libraries::require(store, text_member(request, "libraryId"));
  std::string relative = text_member(request, "path");
  std::string wanted_revision = text_member(request, "revision");
  // startLine is at least 1 and lineCount is held to 1..2000.
  auto start_line = std::max<std::int64_t>(1, int_member(request, "startLine", 1));
  auto line_count = bounded(int_member(request, "lineCount", 200), 1, kMaxLineCount);
  LibraryView view = view_of(library);
  fs::path path = inside_library(view.root, relative);
  std::error_code error;
  if (!fs::is_regular_file(path, error)) refuse("文件不存在或不可用：" + relative);

  FileFacts facts = examine_file(view, *clean_relative_path(relative), path);
  // A file outside the index may still be read; any other reason refuses it.
  if (!facts.reason.empty() && facts.reason != "outside-index")
    refuse("此文件不能在阅读器中打开：" + reason_text(facts.reason));
  auto bytes = read_text(path);
  if (!bytes) refuse("文件暂时无法读取：" + relative);
  // A given revision must match the bytes just read, so a reader holding older content is refused
  // instead of being shown a shifted window.
  if (!wanted_revision.empty() && revision_of(*bytes) != wanted_revision)
    refuse("文件内容已经变化，请重新读取。");

  std::vector<std::string_view> lines;
  std::string_view text = *bytes;
  // Splits on \n only: a trailing newline adds no empty last line and \r stays in the text, e.g.
  // "a\n\nb\n" gives a, an empty line, b.
  for (std::size_t at = 0; at < text.size();) {
    auto feed = text.find('\n', at);
    if (feed == std::string_view::npos) feed = text.size();
    lines.push_back(text.substr(at, feed - at));
    at = feed + 1;
  }
  auto total = static_cast<std::int64_t>(lines.size());
  // An empty file has 0 lines and passes this check, giving an empty window with endLine 0.
  if (total > 0 && start_line > total)
    refuse("起始行超出文件范围（共 " + std::to_string(total) + " 行）。");
  std::int64_t end_line = std::min(total, start_line + line_count - 1);
  std::string content;
  for (std::int64_t line = start_line; line <= end_line; ++line) {
    if (line > start_line) content.push_back('\n');
    content.append(lines[static_cast<std::size_t>(line - 1)]);
  }

  std::string library_id = library.value("id", "");
  json item = {{"libraryId", library_id},
               {"libraryName", library.value("name", "")},
               {"path", facts.path},
               {"title", facts.title},
               {"category", facts.category},
               {"recordStatus", facts.record_status},
               {"recordId", facts.record_id},
               {"recordedAt", facts.recorded_at.empty() ? json(nullptr) : json(facts.recorded_at)},
               {"modifiedAt", iso_time(facts.modified)},
               {"revision", revision_of(*bytes)},
               {"project", facts.project}};
  // A backupTask that is not an object, or has no lastSuccessAt, gives a null lastBackupAt.
  json backup_task = library.value("backupTask", json::object());
  std::string last_backup = backup_task.is_object() ? backup_task.value("lastSuccessAt", "") : "";
  // Agents are matched against the scope that the file's category and path fall into, as scope_of
  // decides.
  json status = {{"search", index_state_of(facts.reason)},
                 {"searchReason", facts.reason},
                 {"agents", agent_access::readers_of(store, library_id, facts.project,
                                                     scope_of(facts.category, facts.path))},
                 {"backup", backup_state(library)},
                 {"lastBackupAt", last_backup.empty() ? json(nullptr) : json(last_backup)}};
  json answer = {{"item", item},        {"status", status},
                 {"content", content},  {"startLine", start_line},
                 {"endLine", end_line}, {"totalLines", total}};
  if (end_line < total) answer["nextLine"] = end_line + 1;
  return answer;
}

}  // namespace memory_standin::catalogue

/*
 * Implements the settings methods that import into and export out of libraries. Importing takes
 * two calls: preview_import turns pasted text and chosen files into a Preview cached under a new
 * id. execute_import then takes that preview by id and hands its items to start_transfer, or
 * restores a package as new libraries. export_brain walks the chosen libraries, decides what may
 * leave, asks for a folder and fills a Package item by item before writing it. The
 * local-conversation methods list conversation files and import the chosen ones at once, outside
 * the job machinery.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "arguments.h"
#include "catalogue_index.h"
#include "clock_text.h"
#include "common.h"
#include "content_rules.h"
#include "conversations.h"
#include "export_target.h"
#include "file_facts.h"
#include "folder_rules.h"
#include "front_matter.h"
#include "ids.h"
#include "import_items.h"
#include "json_file.h"
#include "libraries.h"
#include "library_files.h"
#include "library_paths.h"
#include "package.h"
#include "pickers.h"
#include "settings_methods.h"
#include "snapshot.h"
#include "support/text.h"
#include "text_tools.h"
#include "transfer_jobs.h"

namespace memory_standin::settings {
namespace {

// Files larger than 32 MiB (33,554,432 bytes) are refused before being read.
constexpr std::int64_t kImportFileLimit = 32LL * 1024 * 1024;
// Caps only the listed exclusions in an export result; the per-reason counts keep counting past
// it.
constexpr std::size_t kListedExclusions = 200;

// A Preview holds items and possibly a package. Once a package is present, the shown list and
// execute_import use only the package.
struct Preview {
  std::string library_id;
  std::optional<Package> package;
  std::vector<ImportItem> items;
  int skipped_private = 0;
  std::int64_t bytes = 0;
};
using Previews = std::map<std::string, std::shared_ptr<Preview>>;

Previews& previews_of(Store& store) {
  return store.cache<Previews>("settings.import-previews");
}

// Takes the first ten characters of iso_now; used as the date in pasted-text file names.
std::string today() {
  return iso_now().substr(0, 10);
}

// Uses the manifest's folders[purpose] only when it is a string; a missing manifest, member or
// other type gives the fallback.
std::string folder_of(const json& library, const char* purpose, std::string_view fallback) {
  if (auto manifest = libraries::manifest(library)) {
    json folders = manifest->value("folders", json::object());
    if (folders.is_object() && folders.contains(purpose) && folders[purpose].is_string())
      return folders[purpose].get<std::string>();
  }
  return std::string(fallback);
}

// A conversation file as an import item: the transcript into the conversations folder and a
// draft record that points to it.
std::optional<ImportItem> conversation_item(const json& library, std::string_view project,
                                            const std::string& source_key,
                                            const std::string& client, std::string_view bytes,
                                            const std::string& fallback_date,
                                            int& skipped_private) {
  Transcript transcript = read_transcript(bytes);
  // An empty transcript gives no item and is not counted as private.
  if (transcript.messages.empty()) return std::nullopt;
  std::string all;
  for (const auto& [role, text] : transcript.messages) all += text + "\n";
  // Privacy is judged on all message texts joined, so one private message keeps the whole
  // conversation out and adds one to skipped_private.
  if (is_private_text(all)) {
    ++skipped_private;
    return std::nullopt;
  }
  std::string title = transcript_title(transcript);
  // The transcript's start is used only if its first ten characters pass is_date_text; otherwise
  // the caller's fallback date is used.
  std::string date =
      transcript.started_at.size() >= 10 && is_date_text(transcript.started_at.substr(0, 10))
          ? transcript.started_at.substr(0, 10)
          : fallback_date;
  std::string name = client + "-" + date + "-" + file_name_from(title) + ".md";
  ImportItem item{.title = title,
                  .source_key = source_key,
                  .target = folder_of(library, "conversations", "conversations") + "/" + name,
                  .bytes = transcript_markdown(transcript, title, client_name(client))};
  std::string first_user;
  // The record's content is the first user message cut to 600 characters; with no user message it
  // stays empty.
  for (const auto& [role, text] : transcript.messages)
    if (role == "user") {
      first_user = first_characters(text, 600);
      break;
    }
  item.record = ImportedRecord{
      .title = title,
      .kind = "conversation",
      .project = std::string(project),
      .occurred_at = date,
      .content = first_user,
      .source = {{"client", client_name(client)}, {"conversationId", transcript.session_id}}};
  return item;
}

// A document's title: its header's "title", else its first "# " heading.
std::string document_title(std::string_view bytes) {
  FrontMatter header = split_front_matter(bytes);
  // A header title that is not a string is ignored and the body is searched instead.
  if (header.fields.contains("title") && header.fields["title"].is_string())
    return trimmed(header.fields["title"].get<std::string>());
  std::size_t at = 0;
  // Scans the body line by line; the first line starting with "# " wins, so a "## " heading is
  // never taken.
  while (at < header.body.size()) {
    auto end = header.body.find('\n', at);
    if (end == std::string::npos) end = header.body.size();
    std::string_view line(header.body.data() + at, end - at);
    if (line.starts_with("# ")) return trimmed(line.substr(2));
    at = end + 1;
  }
  return "";
}

// An explicit conversation format is returned as is. Otherwise a quoted sessionId member anywhere
// in the bytes picks one client, and its absence picks the default.
std::string conversation_client_of(std::string_view format, std::string_view bytes) {
  if (format == "codex" || format == "claude") return std::string(format);
  // Codex writes a "session_meta" or "response_item" line; Claude Code "sessionId" members.
  if (bytes.find("\"sessionId\"") != std::string_view::npos) return "claude";
  return "codex";
}

void add_file_items(Store& store, const json& library, const json& form, Preview& preview) {
  std::string format = text_member(form, "format", "auto");
  std::string project = text_member(form, "project");
  const json& files = form["files"];
  if (!files.is_array()) refuse("参数无效：files 应为文件列表");
  for (const auto& entry : files) {
    if (!entry.is_string()) refuse("参数无效：files 应为文件列表");
    fs::path path = entry.get<std::string>();
    // Only absolute paths to existing regular files are accepted; a relative path is refused even
    // if it exists.
    if (!path.is_absolute() || !fs::is_regular_file(path)) refuse("找不到文件：" + path.string());
    auto size = static_cast<std::int64_t>(fs::file_size(path));
    if (size > kImportFileLimit)
      refuse("「" + path.filename().string() + "」超过 32 MiB，请拆分后再导入。");
    std::string bytes = read_file(path);
    preview.bytes += size;
    std::string extension = path.extension().string();
    // Under auto, a file is a package if its extension matches or its bytes parse as one, so a
    // renamed package is still recognised.
    bool package = format == "package" ||
                   (format == "auto" && (extension == kPackageExtension || read_package(bytes)));
    if (package) {
      // files.size() counts the whole list, so any second file alongside a package refuses the
      // request.
      if (files.size() != 1) refuse("资料包需要单独导入，一次选择一个。");
      auto read = read_package(bytes);
      if (!read) refuse("这不是 Cairn 备份包：" + path.filename().string());
      preview.package = std::move(read);
      return;
    }
    std::string key = "file:" + path.string();
    // Conversation files are keyed by their path here, not by conversation id.
    if (format == "codex" || format == "claude" || (format == "auto" && extension == ".jsonl")) {
      auto item =
          conversation_item(library, project, key, conversation_client_of(format, bytes), bytes,
                            modified_text(path).substr(0, 10), preview.skipped_private);
      if (item) preview.items.push_back(std::move(*item));
      continue;
    }
    bool text = looks_like_text(bytes);
    // Binary bytes are accepted only under auto, where they go to the attachments folder; an
    // explicit format refuses them.
    if (!text && format != "auto") refuse("「" + path.filename().string() + "」不是文本文件。");
    // Only text is checked for private content; binary files are never scanned.
    if (text && is_private_text(bytes)) {
      ++preview.skipped_private;
      continue;
    }
    std::string folder = text ? import_folder(library, project)
                              : folder_of(library, "attachments", import_folder(library, project));
    std::string title = text ? document_title(bytes) : "";
    // Falls back to the file name without extension when no title was found or the file is binary.
    if (title.empty()) title = path.stem().string();
    preview.items.push_back({.title = title,
                             .source_key = key,
                             .target = folder + "/" + file_name_from(path.filename().string()),
                             .bytes = std::move(bytes)});
  }
  (void)store;
}

json import_result(int added, int updated, int duplicates, int skipped, std::string path) {
  return {{"added", added},
          {"updated", updated},
          {"duplicates", duplicates},
          {"skippedPrivate", skipped},
          {"libraryPath", std::move(path)}};
}

// A package becomes one new local library per library it holds, each in a new folder under
// the destination.
void start_package_restore(Store& store, std::shared_ptr<Preview> preview,
                           const fs::path& destination) {
  // Each target points into preview->package. Every job lambda holds preview, so those pointers
  // stay valid after the preview leaves the cache.
  struct Target {
    fs::path folder;
    const PackageLibrary* library;
  };
  auto targets = std::make_shared<std::vector<Target>>();
  // Flattens all packaged files into (target index, file index) pairs so a job item index maps to
  // one file. Example: libraries with 2 and 3 files give (0,0),(0,1),(1,0),(1,1),(1,2), a total of
  // 5.
  auto files = std::make_shared<std::vector<std::pair<std::size_t, std::size_t>>>();
  for (const auto& library : preview->package->libraries) {
    std::string name = file_name_from(library.name.empty() ? "导入的资料库" : library.name);
    name = free_name(
        name, [&](const std::string& candidate) { return fs::exists(destination / candidate); });
    targets->push_back({destination / name, &library});
    for (std::size_t index = 0; index < library.files.size(); ++index)
      files->emplace_back(targets->size() - 1, index);
  }
  // All folders are checked before any is created, so one unusable target refuses the restore
  // before a folder is made.
  for (const auto& target : *targets) require_free_folder(store, target.folder);
  for (const auto& target : *targets) fs::create_directories(target.folder);
  TransferWork work{
      .kind = "import",
      .message = "正在导入资料包",
      .total = files->size(),
      .item =
          [preview, targets, files](Store&, std::size_t index) {
            auto [which, file_index] = (*files)[index];
            const auto& file = (*targets)[which].library->files[file_index];
            auto target = inside_library((*targets)[which].folder, file.path);
            write_text(target, file.bytes);
            // Each written file is hashed and compared with the packaged bytes. A mismatch ends
            // the job as an error, and earlier files stay on disk.
            if (file_sha256(target) != bytes_sha256(file.bytes))
              refuse("写入的文件校验不一致：" + file.path);
          },
      .finish =
          [preview, targets, files](Store& done) {
            for (const auto& target : *targets) {
              std::string category = target.library->category;
              // Categories outside the four known ones become custom.
              if (category != "brain" && category != "materials" && category != "project" &&
                  category != "reference")
                category = "custom";
              json library = libraries::new_library(
                  new_id("lib"), first_characters(target.folder.filename().string(), 80), category,
                  target.folder, "local");
              // Libraries are registered only in finish, after every file is written. A failed or
              // cancelled restore leaves its folders on disk with no library saved for them.
              libraries::save(done, library);
              add_log(done, "success", "资料包已导入为新的资料库：" + target.folder.string(),
                      library.value("id", ""));
            }
            // added counts every packaged file, and libraryPath names only the first new folder.
            return import_result(static_cast<int>(files->size()), 0, 0, 0,
                                 targets->empty() ? "" : targets->front().folder.string());
          },
      .path_of =
          [targets, files](std::size_t index) {
            auto [which, file_index] = (*files)[index];
            return (*targets)[which].library->files[file_index].path;
          }};
  start_transfer(store, std::move(work));
}

struct ExportEntry {
  std::size_t library;
  std::string path;
};

}  // namespace

json choose_directory(Store& store, const json&) {
  auto folder = Pickers(store.data_dir()).directory("选择文件夹");
  if (!folder) refuse(folder.error());
  // A picker error refuses with its text; an empty inner value, meaning no folder was chosen,
  // returns null.
  return *folder ? json(**folder) : json(nullptr);
}

json choose_import_files(Store& store, const json&) {
  auto files = Pickers(store.data_dir()).import_files();
  if (!files) refuse(files.error());
  return *files;
}

// Validates the form, builds a Preview and caches it under a fresh id without writing anything.
// Each listed item carries the action plan_action chose against the current ledger; package
// previews list every packaged file as add.
json preview_import(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  json library = libraries::require(store, text_member(form, "libraryId"));
  std::string format = text_member(form, "format", "auto");
  if (format != "auto" && format != "markdown" && format != "text" && format != "codex" &&
      format != "claude" && format != "package")
    refuse("导入格式无效：" + format);
  std::string project = text_member(form, "project");
  require_project(library, project);
  std::string text = text_member(form, "text");
  bool has_files = form.contains("files") && form["files"].is_array() && !form["files"].empty();
  // Blank text with no files is refused. When both are present, the pasted text becomes an item
  // alongside the files.
  if (quorl::text::is_blank(text) && !has_files) refuse("请选择要导入的文件，或粘贴文字。");

  auto preview = std::make_shared<Preview>();
  preview->library_id = library.value("id", "");
  if (!quorl::text::is_blank(text)) {
    if (format != "auto" && format != "markdown" && format != "text")
      refuse("粘贴的文字只能按 Markdown 或纯文本导入。");
    preview->bytes += static_cast<std::int64_t>(text.size());
    if (is_private_text(text)) {
      ++preview->skipped_private;
    } else {
      std::string title = trimmed(text_member(form, "title"));
      if (title.empty()) title = "导入记录";
      preview->items.push_back({.title = title,
                                .source_key = "text:" + bytes_sha256(text),
                                .target = import_folder(library, project) + "/" +
                                          file_name_from(title) + " " + today() + ".md",
                                .bytes = text});
    }
  }
  if (has_files) add_file_items(store, library, form, *preview);

  json items = json::array();
  json ledger = load_ledger(store, preview->library_id);
  if (preview->package) {
    for (const auto& packaged : preview->package->libraries)
      for (const auto& file : packaged.files)
        items.push_back({{"title", packaged.name + " / " + file.path}, {"action", "add"}});
  } else {
    for (auto& item : preview->items) {
      plan_action(library, ledger, item);
      items.push_back({{"title", item.title}, {"action", item.action}});
    }
  }
  std::string id = new_id("import");
  // execute_import erases this entry once its job has started, so one preview runs at most once.
  previews_of(store)[id] = preview;
  return {{"id", id},
          {"items", items},
          {"skippedPrivate", preview->skipped_private},
          {"bytes", preview->bytes},
          {"package", preview->package.has_value()}};
}

// Returns null because start_transfer marks the request to be answered when the job ends.
json execute_import(Store& store, const json& args) {
  std::string id = text_argument(args, 0, "导入预览");
  auto& previews = previews_of(store);
  auto found = previews.find(id);
  if (found == previews.end()) refuse("这个导入预览已经执行过或已过期，请重新预览。");
  auto preview = found->second;
  if (preview->package) {
    // Without a chosen folder the package becomes a library beside the default one, inside
    // the workspace.
    const json& folder = argument(args, 1);
    fs::path destination;
    if (folder.is_string()) {
      destination = existing_folder(folder.get<std::string>(), "请选择资料包要恢复到的文件夹。");
    } else {
      // Defaults to the parent of brain_root, created if needed.
      destination = store.places().brain_root.parent_path();
      fs::create_directories(destination);
    }
    start_package_restore(store, preview, destination);
    // The preview is erased only after start_transfer returned. If it refuses, the preview stays
    // cached and can be executed again.
    previews.erase(id);
    return nullptr;
  }
  json library = libraries::require(store, preview->library_id);
  struct Tally {
    int added = 0, updated = 0, duplicates = 0;
  };
  // The tally is shared by both lambdas so counts carry over between slices.
  auto tally = std::make_shared<Tally>();
  std::string library_id = preview->library_id;
  TransferWork work{
      .kind = "import",
      .message = "正在导入",
      .total = preview->items.size(),
      .item =
          [preview, tally, library_id](Store& at, std::size_t index) {
            // Library and ledger are reloaded for each item and the ledger saved after each. Items
            // already written stay recorded if a later one fails or the job is cancelled.
            json library = libraries::require(at, library_id);
            json ledger = load_ledger(at, library_id);
            // A copy, so planning again does not alter the preview's stored item.
            ImportItem item = preview->items[index];
            // The library may have changed since the preview: decide again.
            plan_action(library, ledger, item);
            std::string outcome = write_item(library, ledger, item);
            save_ledger(at, library_id, ledger);
            if (outcome == "added") ++tally->added;
            if (outcome == "updated") ++tally->updated;
            if (outcome == "duplicate") ++tally->duplicates;
          },
      .finish =
          [preview, tally, library_id](Store& done) {
            forget_indexes(done);
            add_log(done, "success",
                    "导入完成：新增 " + std::to_string(tally->added) + " 项，更新 " +
                        std::to_string(tally->updated) + " 项，跳过重复 " +
                        std::to_string(tally->duplicates) + " 项",
                    library_id);
            // libraryPath is empty for ordinary imports.
            return import_result(tally->added, tally->updated, tally->duplicates,
                                 preview->skipped_private, "");
          },
      .path_of = [preview](std::size_t index) { return preview->items[index].target; }};
  start_transfer(store, std::move(work));
  previews.erase(id);
  return nullptr;
}

// Checks, the walk and the destination choice all happen before the job starts, so their refusals
// reach the request directly. Only reading files into the package and writing it run in slices.
json export_brain(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  if (!form.contains("libraryIds") || !form["libraryIds"].is_array() || form["libraryIds"].empty())
    refuse("请至少选择一个资料库。");
  auto chosen = std::make_shared<std::vector<json>>();
  for (const auto& id : form["libraryIds"]) {
    if (!id.is_string()) refuse("参数无效：libraryIds 应为资料库列表");
    chosen->push_back(libraries::require(store, id.get<std::string>()));
  }
  std::string project = text_member(form, "project");
  bool include_media = bool_member(form, "includeMedia", false);
  std::string project_folder;
  if (!project.empty()) {
    bool found = false;
    for (const auto& library : *chosen)
      if (auto manifest = libraries::manifest(library))
        for (const auto& entry : array_member(*manifest, "projects"))
          if (entry.value("id", "") == project) {
            found = true;
            project_folder = entry.value("path", "");
          }
    // The project must appear in at least one chosen library's manifest; the last matching entry's
    // path becomes project_folder.
    if (!found) refuse("所选资料库里没有这个项目，请刷新后重新选择。");
  }

  auto entries = std::make_shared<std::vector<ExportEntry>>();
  json excluded = {{"protected", 0}, {"private", 0}, {"media", 0}, {"items", json::array()}};
  // Always counts per reason, but lists paths only up to 200. Example: 250 private files give
  // private 250 and 200 listed entries.
  auto leave_out = [&](const std::string& path, const char* reason) {
    excluded[reason] = excluded[reason].get<int>() + 1;
    if (excluded["items"].size() < kListedExclusions)
      excluded["items"].push_back({{"path", path}, {"reason", reason}});
  };
  for (std::size_t index = 0; index < chosen->size(); ++index) {
    const json& library = (*chosen)[index];
    LibraryView view = view_of(library);
    fs::path root = library_root(library);
    std::error_code error;
    fs::recursive_directory_iterator walk(root, fs::directory_options::skip_permission_denied,
                                          error);
    // An error opening or advancing the walk ends that library's walk without refusing;
    // permission-denied folders are skipped.
    for (fs::recursive_directory_iterator end; !error && walk != end; walk.increment(error)) {
      std::string path = relative_text(root, walk->path());
      std::string reason = reason_by_place(view, path, walk->is_symlink());
      // Ledger and link places are counted as protected. A real directory is not descended into,
      // and a directory symlink is not followed by the iterator's default options.
      if (reason == "protected" || reason == "ledger" || reason == "link") {
        if (walk->is_directory() && !walk->is_symlink()) walk.disable_recursion_pending();
        leave_out(path, "protected");
        continue;
      }
      if (!walk->is_regular_file()) continue;
      // A file that cannot be read whole fails the export rather than going missing from it.
      auto bytes = read_whole_file(walk->path());
      if (!bytes) refuse(bytes.error());
      // With a project chosen, a file belongs if it lies under the project folder or is text whose
      // front matter names the project. Any other file is skipped without being counted.
      if (!project.empty()) {
        bool in_project = !project_folder.empty() &&
                          (path == project_folder || path.starts_with(project_folder + "/"));
        if (!in_project && looks_like_text(*bytes))
          in_project = split_front_matter(*bytes).fields.value("project", json("")) == project;
        if (!in_project) continue;
      }
      // The private check runs on every file here, binary or not.
      if (is_private_text(*bytes)) {
        leave_out(path, "private");
        continue;
      }
      if (!include_media && is_media(path)) {
        leave_out(path, "media");
        continue;
      }
      entries->push_back({index, path});
    }
  }

  // Sorting by library position, then path, makes the package order independent of directory
  // iteration order.
  std::sort(entries->begin(), entries->end(), [](const ExportEntry& a, const ExportEntry& b) {
    return a.library != b.library ? a.library < b.library : a.path < b.path;
  });
  // The folder is asked for only after the walk succeeded, so an export refused earlier never
  // opens the picker.
  auto folder = Pickers(store.data_dir()).export_directory();
  if (!folder) refuse(folder.error());
  if (!*folder) refuse("没有选择保存位置，未导出。");
  fs::path destination = existing_folder(**folder, "没有选择保存位置，未导出。");
  require_writable_folder(destination);

  auto package = std::make_shared<Package>();
  package->created_at = iso_now();
  package->project = project;
  for (const auto& library : *chosen)
    package->libraries.push_back(
        {.name = library.value("name", ""), .category = library.value("category", "")});
  // A single-library export is named after that library, otherwise a generic name; a compact
  // timestamp and the package extension follow.
  std::string base =
      chosen->size() == 1 ? file_name_from((*chosen)[0].value("name", "资料包")) : "资料包";
  std::string name =
      free_name(base + " " + compact_now() + std::string(kPackageExtension),
                [&](const std::string& candidate) { return fs::exists(destination / candidate); });
  fs::path target = destination / name;
  TransferWork work{
      .kind = "export",
      .message = "正在导出",
      .total = entries->size(),
      .item =
          [chosen, entries, package](Store&, std::size_t index) {
            // Files are read again here, so each is packaged as it is when its slice runs.
            const auto& entry = (*entries)[index];
            fs::path file = libraries::root((*chosen)[entry.library]) / entry.path;
            package->libraries[entry.library].files.push_back(
                {.path = entry.path, .bytes = read_file(file), .modified_at = modified_text(file)});
          },
      .finish =
          [entries, package, target, excluded](Store& done) {
            // The package is written only in finish, so a failed or cancelled export writes no
            // package file.
            write_package_file(target, package_text(*package));
            // Read back, so a package that cannot be imported again is never reported as saved.
            if (!read_package(read_file(target))) refuse("导出的资料包校验失败，请重试。");
            add_log(done, "success", "已导出资料包：" + target.string(), "");
            return json{{"files", entries->size()},
                        {"bytes", fs::file_size(target)},
                        {"path", target.string()},
                        {"excluded", excluded}};
          },
      .path_of = [entries](std::size_t index) { return (*entries)[index].path; }};
  start_transfer(store, std::move(work));
  return nullptr;
}

// Conversation ids come from ledger keys starting with "conversation:". substr(13) removes those
// 13 characters to compare with file ids.
json local_conversations(Store& store, const json&) {
  std::set<std::string> imported;
  for (const auto& library : libraries::all(store)) {
    json ledger = load_ledger(store, library.value("id", ""));
    for (const auto& [key, entry] : ledger.items())
      if (key.starts_with("conversation:")) imported.insert(key.substr(13));
  }
  json items = json::array();
  for (const auto& conversation : local_conversation_files(store))
    items.push_back({{"id", conversation.id},
                     {"client", conversation.client},
                     {"title", conversation.title},
                     {"modifiedAt", conversation.modified_at},
                     {"size", conversation.size},
                     {"imported", imported.contains(conversation.id)},
                     {"tooLarge", conversation.too_large}});
  return {{"clients", conversation_clients(store)}, {"items", items}};
}

// Imports the chosen conversations synchronously into one ledger. A missing, oversized, unreadable
// or empty conversation is listed in failed, while a non-string id refuses the whole request.
json import_local_conversations(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  json library = libraries::require(store, text_member(form, "libraryId"));
  std::string project = text_member(form, "project");
  require_project(library, project);
  if (!form.contains("ids") || !form["ids"].is_array() || form["ids"].empty())
    refuse("请先选择要导入的对话。");
  std::map<std::string, Conversation> known;
  // A later file with an id already seen replaces the earlier one in the map.
  for (auto& conversation : local_conversation_files(store)) known[conversation.id] = conversation;

  std::string library_id = library.value("id", "");
  json ledger = load_ledger(store, library_id);
  int added = 0, updated = 0, duplicates = 0, skipped = 0;
  json failed = json::array();
  for (const auto& id : form["ids"]) {
    if (!id.is_string()) refuse("参数无效：ids 应为对话列表");
    auto found = known.find(id.get<std::string>());
    if (found == known.end()) {
      failed.push_back({{"title", id}, {"reason", "找不到这段对话，可能已被删除"}});
      continue;
    }
    const Conversation& conversation = found->second;
    if (conversation.too_large) {
      failed.push_back({{"title", conversation.title}, {"reason", "超过 32 MiB，没有导入"}});
      continue;
    }
    auto bytes = read_text(conversation.file);
    if (!bytes) {
      failed.push_back({{"title", conversation.title}, {"reason", "无法读取对话文件"}});
      continue;
    }
    auto item =
        conversation_item(library, project, "conversation:" + conversation.id, conversation.client,
                          *bytes, conversation.modified_at.substr(0, 10), skipped);
    // A missing item is listed as failed only when the transcript is empty; a private one has
    // already been counted in skipped.
    if (!item) {
      if (read_transcript(*bytes).messages.empty())
        failed.push_back({{"title", conversation.title}, {"reason", "对话里没有可导入的内容"}});
      continue;
    }
    plan_action(library, ledger, *item);
    std::string outcome = write_item(library, ledger, *item);
    if (outcome == "added") ++added;
    if (outcome == "updated") ++updated;
    if (outcome == "duplicate") ++duplicates;
  }
  // The ledger is saved once after all ids. Indexes are always forgotten, but a log entry is added
  // only when something was added or updated.
  save_ledger(store, library_id, ledger);
  forget_indexes(store);
  if (added + updated > 0)
    add_log(store, "success", "已导入 " + std::to_string(added + updated) + " 段对话为待确认记录",
            library_id);
  store.changed();
  return {{"added", added},
          {"updated", updated},
          {"duplicates", duplicates},
          {"skippedPrivate", skipped},
          {"failed", failed}};
}

}  // namespace memory_standin::settings

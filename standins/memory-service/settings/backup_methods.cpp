/*
 * Implements the settings methods for backups. They start and cancel runs, list and resolve sync
 * conflicts, verify a backed-up set, list a file's backup versions, restore a version as a side
 * copy, and preview a file. Each method reads its arguments by position and loads the library and
 * its sync state through the store. It refuses with an error text when input does not fit. Methods
 * that change libraries answer changed_snapshot, and the others answer their own JSON. Remote
 * content is fetched through RemoteLibrary by its SHA-256 digest.
 */
#include <algorithm>
#include <filesystem>
#include <ranges>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "json_file.h"
#include "libraries.h"
#include "library_files.h"
#include "library_paths.h"
#include "recovery_jobs.h"
#include "remote_library.h"
#include "settings_methods.h"
#include "snapshot.h"
#include "support/base64.h"
#include "support/text.h"
#include "sync_run.h"
#include "sync_state.h"
#include "transfer_jobs.h"

namespace memory_standin::settings {
namespace {

// A text preview is cut to 1 MiB, and a local file over 10 MiB gets no preview at all.
constexpr std::int64_t kTextPreviewLimit = 1 << 20;
constexpr std::int64_t kImagePreviewLimit = 10 << 20;

// A library in local mode has no remote, so it is refused before any remote is opened.
RemoteLibrary remote_of(Store& store, const json& library) {
  if (library.value("syncMode", "") == "local")
    refuse("这个资料库仅在本机使用，没有备份历史；请先在资料库设置中添加备份。");
  return remote_of_library(store, library);
}

std::string relative_argument(const json& args, std::size_t index, std::string_view what) {
  auto path = clean_relative_path(text_argument(args, index, what));
  if (!path) refuse("路径无效。");
  return *path;
}

// An empty folder means the whole library. The "/" suffix keeps "docs" from matching "docs2/a.md",
// while "docs/a.md" and "docs" itself both match.
bool under(const std::string& path, const std::string& folder) {
  return folder.empty() || path == folder || path.starts_with(folder + "/");
}

// Stops every backup that waits for files to settle or for its retry: it is paused, and runs
// again when the user asks or its schedule comes.
void pause_waiting(Store& store, bool backups_only) {
  for (auto library : libraries::all(store)) {
    // With backups_only, libraries in other sync modes are skipped. Only retrying and running
    // tasks are paused.
    if (backups_only && library.value("syncMode", "") != "backup") continue;
    std::string status = library["backupTask"].value("status", "");
    if (status != "retrying" && status != "running") continue;
    std::string id = library.value("id", "");
    // The pending retry timer is cancelled first, so it cannot restart the run after the pause.
    store.cancel("settings.retry." + id);
    library["status"] = "paused";
    library["backupTask"]["status"] = "paused";
    library["backupTask"]["sourceWait"] = false;
    library["backupTask"]["retryAt"] = nullptr;
    libraries::save(store, library);
    add_log(store, "info", library.value("name", "") + "：已暂停，本地文件保留", id);
  }
}

// The extension is checked first, so an image extension counts as an image even if the bytes
// contain NUL. Other content with a NUL byte is unsupported. Known text extensions and files
// without an extension are text: "README" is text, while "a.pdf" is unsupported.
std::string preview_type(const std::string& name, std::string_view bytes) {
  std::string extension = std::filesystem::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  for (const char* image : {".png", ".jpg", ".jpeg", ".gif", ".webp", ".bmp"})
    if (extension == image) return "image";
  if (bytes.find('\0') != std::string_view::npos) return "unsupported";
  for (const char* text : {".md", ".markdown", ".txt", ".json", ".csv", ".yaml", ".yml", ".log",
                           ".xml", ".html", ".css", ".js", ".ts", ".py", ".sh", ".toml", ".ini"})
    if (extension == text) return "text";
  return extension.empty() ? "text" : "unsupported";
}

std::string image_media_type(const std::string& name) {
  std::string extension = std::filesystem::path(name).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), ::tolower);
  if (extension == ".jpg" || extension == ".jpeg") return "image/jpeg";
  if (extension == ".gif") return "image/gif";
  if (extension == ".webp") return "image/webp";
  if (extension == ".bmp") return "image/bmp";
  // Any other extension, .png included, is labelled as PNG.
  return "image/png";
}

}  // namespace

json sync(Store& store, const json& args) {
  const json& id = argument(args, 0);
  // A string id runs that one library whatever its mode. Without one, every library not in local
  // mode runs.
  if (id.is_string()) {
    run_library(store, id.get<std::string>());
    return changed_snapshot(store);
  }
  for (const auto& library : libraries::all(store))
    if (library.value("syncMode", "") != "local") run_library(store, library.value("id", ""));
  return changed_snapshot(store);
}

json backup_cloud_libraries(Store& store, const json& args) {
  const json& ids = argument(args, 0);
  if (!ids.is_array()) refuse("参数无效：需要资料库列表");
  // Every id is checked before any run starts, so one bad id means none of them runs.
  for (const auto& id : ids) {
    if (!id.is_string()) refuse("参数无效：需要资料库列表");
    json library = libraries::require(store, id.get<std::string>());
    if (library.value("syncMode", "") != "backup")
      refuse("「" + library.value("name", "") + "」还没有设置备份。");
  }
  for (const auto& id : ids) run_library(store, id.get<std::string>());
  return changed_snapshot(store);
}

// Stops transfer jobs and recoveries and pauses waiting backups in every sync mode.
// cancel_cloud_backup pauses only libraries in backup mode.
json cancel(Store& store, const json&) {
  cancel_jobs(store);
  pause_recoveries(store);
  pause_waiting(store, false);
  return changed_snapshot(store);
}

json cancel_cloud_backup(Store& store, const json&) {
  pause_waiting(store, true);
  return changed_snapshot(store);
}

json conflicts(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  json shown = json::array();
  // localChanged counts as true when the stored conflict lacks it.
  for (const auto& conflict : load_sync_state(store, library.value("id", "")).conflicts)
    shown.push_back({{"path", conflict.value("path", "")},
                     {"localChanged", conflict.value("localChanged", true)},
                     {"versions", conflict.value("versions", json::array())}});
  return {{"conflicts", shown}};
}

json resolve(Store& store, const json& args) {
  std::string id = text_argument(args, 0, "资料库");
  json library = libraries::require(store, id);
  std::string path = relative_argument(args, 1, "路径");
  std::string choice = text_argument(args, 2, "处理方式");
  SyncState state = load_sync_state(store, id);
  auto conflict = std::find_if(state.conflicts.begin(), state.conflicts.end(),
                               [&](const json& item) { return item.value("path", "") == path; });
  if (conflict == state.conflicts.end()) refuse("这个冲突已经处理过，请刷新后查看。");
  // "local" and "both" are always accepted. Any other choice must be the revisionId of one offered
  // version.
  if (choice != "local" && choice != "both") {
    // A deleted version is offered with an empty revision: choosing it keeps the deletion.
    bool offered = false;
    for (const auto& version : (*conflict)["versions"])
      if (version.value("revisionId", "") == choice) offered = true;
    if (!offered) refuse("所选版本不属于这个冲突，请刷新后重新选择。");
  }
  // The choice is kept by path, together with both digests as the conflict recorded them, and the
  // conflict leaves the list.
  state.choices[path] = choice;
  state.chosen_on[path] = {{"localSha256", conflict->value("localSha256", "")},
                           {"remoteSha256", conflict->value("remoteSha256", "")}};
  state.conflicts.erase(conflict);
  save_sync_state(store, id, state);
  // Resolving the last conflict sets the library idle and starts a run. Otherwise only the
  // conflict count changes.
  if (state.conflicts.empty()) {
    library["status"] = "idle";
    library["counts"]["conflicts"] = 0;
    libraries::save(store, library);
    run_library(store, id);
  } else {
    library["counts"]["conflicts"] = state.conflicts.size();
    libraries::save(store, library);
  }
  return changed_snapshot(store);
}

json verify(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  const json& path_arg = argument(args, 1);
  // Without a path argument the range stays empty, and every file in the set is checked.
  std::string range;
  if (path_arg.is_string()) range = relative_argument(args, 1, "路径");
  RemoteLibrary remote = remote_of(store, library);
  std::string base_set = load_sync_state(store, library.value("id", "")).base_set;
  // The set the last sync was based on is checked when one is recorded; otherwise the newest
  // remote set is used.
  auto latest = base_set.empty() ? remote.latest() : std::optional(remote.set(base_set));
  if (!latest) refuse("还没有完成过备份，无法校验。");
  int checked = 0;
  json failed = json::array();
  for (const auto& [path, file] : latest->files) {
    if (!under(path, range)) continue;
    ++checked;
    // Each file is fetched by its digest. A refusal marks the file failed with its reason, and
    // other exceptions propagate.
    try {
      (void)remote.get(file.sha256);
    } catch (const Refusal& refusal) {
      failed.push_back({{"path", path}, {"reason", refusal.what()}});
    }
  }
  // An empty range is refused rather than reported as zero files checked.
  if (checked == 0) refuse("所选范围里没有已备份的文件。");
  std::string message = failed.empty()
                            ? "已回读校验 " + std::to_string(checked) + " 个文件，与备份记录一致。"
                            : "已回读校验 " + std::to_string(checked) + " 个文件，其中 " +
                                  std::to_string(failed.size()) + " 个损坏或缺失，请重新备份。";
  add_log(store, failed.empty() ? "success" : "error", library.value("name", "") + "：" + message,
          library.value("id", ""));
  return {{"ok", failed.empty()}, {"checked", checked}, {"failed", failed}, {"message", message}};
}

json history(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  std::string path = relative_argument(args, 1, "路径");
  RemoteLibrary remote = remote_of(store, library);
  std::string current;
  auto local = libraries::root(library) / path;
  // The digest of an existing local file decides which listed version is marked current. Without a
  // local file, no version is.
  if (std::filesystem::is_regular_file(local)) current = file_sha256(local);

  // Oldest first, so each entry is compared with the one before it.
  auto stored = remote.stored_sets();
  json versions = json::array();
  std::optional<std::string> previous;
  // A version is listed only when the file's digest differs from the previous listed one, and
  // absence before the first appearance is skipped. For example, sets from oldest to newest
  // holding A, A, B, nothing, B list A, B, a deletion, then B.
  for (const auto& set : stored->readable | std::views::reverse) {
    auto found = set.files.find(path);
    std::string digest = found == set.files.end() ? "" : found->second.sha256;
    if (previous && *previous == digest) continue;
    if (!previous && digest.empty()) continue;
    previous = digest;
    versions.push_back({{"revisionId", digest},
                        {"createdAt", set.created_at},
                        {"deviceId", set.device_id},
                        {"size", found == set.files.end() ? 0 : found->second.size},
                        {"deleted", digest.empty()},
                        {"current", false}});
  }
  // The list is turned back to newest first. Only the newest version whose digest equals the local
  // file's is marked current.
  std::reverse(versions.begin(), versions.end());
  for (auto& version : versions)
    if (!current.empty() && version["revisionId"] == current) {
      version["current"] = true;
      break;
    }
  // What a set that cannot be read holds is unknown: the list says it may lack versions.
  return {{"versions", versions}, {"damagedSets", stored->damaged.size()}};
}

json restore(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  std::string path = relative_argument(args, 1, "路径");
  if (path.empty()) refuse("请选择一个文件。");
  std::string revision = text_argument(args, 2, "版本");
  RemoteLibrary remote = remote_of(store, library);
  // revision is a content digest, and the written copy is checked against it below.
  std::string bytes = remote.get(revision);
  // A copy beside the file; the file itself stays as it is.
  std::string copy = with_name_note(path, " (恢复副本 " + compact_now() + ")");
  auto target = inside_library(library_root(library), copy);
  write_text(target, bytes);
  // If the copy's digest differs from the revision, the call is refused.
  if (file_sha256(target) != revision) refuse("恢复副本校验不一致，请重试。");
  add_log(store, "success", library.value("name", "") + "：已恢复副本 " + copy,
          library.value("id", ""));
  return {{"path", target.string()}};
}

json read_preview(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  std::string path = relative_argument(args, 1, "路径");
  if (path.empty()) refuse("请选择一个文件。");
  std::string name = last_part(path);
  auto local = inside_library(library_root(library), path);
  std::string bytes;
  // The local file is used when present. Otherwise the version the sync base records is fetched
  // from the remote, which remote_of refuses for local-mode libraries.
  if (std::filesystem::is_regular_file(local)) {
    auto size = static_cast<std::int64_t>(std::filesystem::file_size(local));
    // An oversized local file is reported with its size but never read.
    if (size > kImagePreviewLimit)
      return {{"type", "unsupported"}, {"name", name}, {"size", size}, {"content", ""}};
    bytes = read_file(local);
  } else {
    auto base = load_sync_state(store, library.value("id", "")).base;
    auto found = base.find(path);
    if (found == base.end()) refuse("找不到这个文件：" + path);
    bytes = remote_of(store, library).get(found->second.sha256);
  }
  auto size = static_cast<std::int64_t>(bytes.size());
  std::string type = preview_type(name, bytes);
  // Images are sent whole, as a base64 data URL.
  if (type == "image")
    return {
        {"type", "image"},
        {"name", name},
        {"size", size},
        {"content", "data:" + image_media_type(name) + ";base64," + quorl::base64::encode(bytes)}};
  if (type == "text") {
    // size keeps the full length, while content holds at most the first 1 MiB, passed through
    // lossy_utf8.
    if (size > kTextPreviewLimit) bytes.resize(kTextPreviewLimit);
    return {{"type", "text"},
            {"name", name},
            {"size", size},
            {"content", quorl::text::lossy_utf8(bytes)}};
  }
  return {{"type", "unsupported"}, {"name", name}, {"size", size}, {"content", ""}};
}

}  // namespace memory_standin::settings

/*
 * Answers the recovery requests: the recovery points of a backed-up library, the files of one
 * point page by page, the versions of one file, and starting, retrying, listing and opening
 * restore jobs. Every request first turns its target into a RemoteLibrary with source_of, which
 * refuses a bad library id or a library without a backup, and most then pick a BackupSet with
 * point_of. restore_backup and retry_recovery build or reload a job record, turn it with work_of
 * into the (path, digest) pairs to write, and hand that to start_recovery, which answers the
 * request when the job ends, so both return null.
 */
#include <algorithm>
#include <filesystem>
#include <ranges>
#include <set>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "connections.h"
#include "content_rules.h"
#include "folder_rules.h"
#include "ids.h"
#include "json_file.h"
#include "library_paths.h"
#include "parsed_sets.h"
#include "pickers.h"
#include "recovery_jobs.h"
#include "remote_library.h"
#include "settings_methods.h"
#include "snapshot.h"
#include "text_tools.h"

namespace memory_standin::settings {
namespace {

// The backup a recovery reads: a connection and a library kept on it.
RemoteLibrary source_of(Store& store, const json& target) {
  if (!target.is_object()) refuse("参数无效：需要备份位置和资料库");
  auto connection = backup_target(store, text_member(target, "profileId"));
  std::string library_id = text_member(target, "libraryId");
  // The library id must be a single non-empty path component, so it cannot name a folder outside
  // or below the connection's folder.
  if (library_id.empty() || !is_safe_relative(library_id) ||
      library_id.find('/') != library_id.npos)
    refuse("请选择要找回的资料库。");
  RemoteLibrary remote(connection.folder, library_id, &parsed_sets_of(store));
  if (!remote.exists()) refuse("在这个备份位置没有找到所选资料库的备份，请重新发现备份。");
  return remote;
}

// The chosen recovery point, else the newest.
BackupSet point_of(const RemoteLibrary& remote, const json& target) {
  std::string set_id = text_member(target, "backupSetId");
  // An explicit point goes to remote.set, which refuses an unknown or unreadable one; without one,
  // latest() refuses when the newest set is damaged rather than quietly restoring an older point.
  if (!set_id.empty()) return remote.set(set_id);
  auto latest = remote.latest();
  if (!latest) refuse("这个备份还没有可恢复的内容。");
  return *latest;
}

bool under(const std::string& path, const std::string& folder) {
  // An empty folder stands for the whole library; the "/" keeps "docs" from matching "docs2/a"
  // while matching "docs" itself and "docs/a".
  return folder.empty() || path == folder || path.starts_with(folder + "/");
}

// What the job restores: every file of its recovery point under its paths, or its one version.
RecoveryWork work_of(Store& store, json job) {
  json target = {{"profileId", job["profileId"]},
                 {"libraryId", job["libraryId"]},
                 {"backupSetId", job["backupSetId"]}};
  RemoteLibrary remote = source_of(store, target);
  BackupSet point = point_of(remote, target);
  // A kept job holds null when no version was chosen, so anything that is not a string counts as
  // no version.
  std::string revision =
      job.value("revisionId", json("")).is_string() ? job.value("revisionId", "") : "";

  std::vector<std::pair<std::string, std::string>> files;  // path, digest
  if (!revision.empty()) {
    // restore_backup only accepts a version with exactly one non-empty path, so that one file gets
    // the chosen digest.
    for (const auto& path : job["paths"]) files.emplace_back(path.get<std::string>(), revision);
  } else {
    // Each file of the point is taken at most once, at the first wanted path holding it: with
    // paths ["docs", "docs/a"], "docs/a/x" is added for "docs" and the break skips the second
    // match.
    for (const auto& [path, file] : point.files)
      for (const auto& wanted : job["paths"])
        if (under(path, wanted.get<std::string>())) {
          files.emplace_back(path, file.sha256);
          break;
        }
  }
  return {std::move(job), std::move(remote), std::move(files)};
}

}  // namespace

json list_backup_sets(Store& store, const json& args) {
  const json& target = object_argument(args, 0);
  RemoteLibrary remote = source_of(store, target);
  auto stored = remote.stored_sets();
  json sets = json::array();
  // A set that cannot be read is listed, named as damaged, where it stands: first when no
  // readable set is known to have come after it (it may be the newest), else just below the
  // newest one that did.
  auto add_damaged = [&sets](const DamagedSet& set) {
    // "latest" is true only for the very first entry pushed, whether damaged or readable; a
    // damaged set shows no device, files or bytes because its content is unknown.
    sets.push_back({{"id", set.id},
                    {"createdAt", set.created_at},
                    {"deviceId", ""},
                    {"files", 0},
                    {"bytes", 0},
                    {"latest", sets.empty()},
                    {"damaged", true}});
  };
  // Damaged sets with no known follower come before every readable set, since any of them may be
  // the newest.
  for (const auto& damaged : stored->damaged)
    if (damaged.followed_by.empty()) add_damaged(damaged);
  // The readable sets arrive newest first, so the first one pushed here is latest unless a damaged
  // set preceded it.
  for (const auto& set : stored->readable) {
    std::int64_t bytes = 0;
    for (const auto& [path, file] : set.files) bytes += file.size;
    sets.push_back({{"id", set.id},
                    {"createdAt", set.created_at},
                    {"deviceId", set.device_id},
                    {"files", set.files.size()},
                    {"bytes", bytes},
                    {"latest", sets.empty()},
                    {"damaged", false}});
    // Each damaged set follows directly after the readable set found to have come after it.
    for (const auto& damaged : stored->damaged)
      if (damaged.followed_by == set.id) add_damaged(damaged);
  }
  return {{"sets", sets}};
}

json list_recovery_files(Store& store, const json& args) {
  const json& target = object_argument(args, 0);
  RemoteLibrary remote = source_of(store, target);
  BackupSet point = point_of(remote, target);
  auto prefix = clean_relative_path(text_member(target, "prefix"));
  if (!prefix) refuse("路径无效。");
  std::string query = folded(trimmed(text_member(target, "query")));
  // Offset is floored at 0 and limit held to 1..500: a limit of 0 becomes 1, one of 1000 becomes
  // 500.
  auto offset = std::max<std::int64_t>(0, int_member(target, "offset", 0));
  auto limit = std::clamp<std::int64_t>(int_member(target, "limit", 50), 1, 500);

  // Directly inside the folder; with a query, every match below it.
  json entries = json::array();
  std::set<std::string> folders;
  for (const auto& [path, file] : point.files) {
    // A file equal to the prefix is the chosen folder's own name used as a file, not an entry
    // inside it.
    if (!under(path, *prefix) || path == *prefix) continue;
    // The part after the prefix and its slash: prefix "docs", path "docs/a/b.txt" gives "a/b.txt".
    std::string below = prefix->empty() ? path : path.substr(prefix->size() + 1);
    if (!query.empty()) {
      // A query matches the whole folded path and lists matching files at any depth, with no
      // folder entries.
      if (folded(path).find(query) == std::string::npos) continue;
    } else if (auto slash = below.find('/'); slash != std::string::npos) {
      // Without a query a deeper path shows as its first folder below the prefix, "docs/a" in the
      // example; the set lists each folder once.
      std::string folder =
          prefix->empty() ? below.substr(0, slash) : *prefix + "/" + below.substr(0, slash);
      if (folders.insert(folder).second)
        entries.push_back({{"path", folder},
                           {"name", last_part(folder)},
                           {"kind", "directory"},
                           {"size", 0},
                           {"modifiedAt", ""},
                           {"revisionId", ""}});
      continue;
    }
    entries.push_back({{"path", path},
                       {"name", last_part(path)},
                       {"kind", "file"},
                       {"size", file.size},
                       {"modifiedAt", file.modified_at},
                       {"revisionId", file.sha256}});
  }
  // Folders come before files, each group ordered by path.
  std::stable_sort(entries.begin(), entries.end(), [](const json& a, const json& b) {
    if (a["kind"] != b["kind"]) return a["kind"] == "directory";
    return a["path"].get<std::string>() < b["path"].get<std::string>();
  });
  auto total = static_cast<std::int64_t>(entries.size());
  json page = json::array();
  // With total 120, offset 100 and limit 50 the page holds entries 100 to 119 and nextOffset is
  // null.
  for (auto index = offset; index < total && index < offset + limit; ++index)
    page.push_back(entries[index]);
  return {{"entries", page},
          {"total", total},
          {"nextOffset", offset + limit < total ? json(offset + limit) : json(nullptr)}};
}

json recovery_history(Store& store, const json& args) {
  const json& target = object_argument(args, 0);
  RemoteLibrary remote = source_of(store, target);
  auto path = clean_relative_path(text_argument(args, 1, "路径"));
  if (!path || path->empty()) refuse("请选择一个文件。");
  auto stored = remote.stored_sets();
  json versions = json::array();
  std::optional<std::string> previous;
  // Oldest first, so each set is compared with the one before it.
  for (const auto& set : stored->readable | std::views::reverse) {
    auto found = set.files.find(*path);
    std::string digest = found == set.files.end() ? "" : found->second.sha256;
    // Only changes are listed: sets where the digest repeats are skipped, and before the file
    // first appears an absent file is skipped too; a later absence becomes a version marked
    // deleted with an empty revisionId.
    if ((previous && *previous == digest) || (!previous && digest.empty())) continue;
    previous = digest;
    versions.push_back({{"revisionId", digest},
                        {"createdAt", set.created_at},
                        {"size", found == set.files.end() ? 0 : found->second.size},
                        {"deleted", digest.empty()},
                        {"backupSetId", set.id}});
  }
  // Reversed so the newest version comes first.
  std::reverse(versions.begin(), versions.end());
  // What a set that cannot be read holds is unknown: the list says it may lack versions.
  return {{"versions", versions}, {"damagedSets", stored->damaged.size()}};
}

json restore_backup(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  RemoteLibrary remote = source_of(store, form);
  BackupSet point = point_of(remote, form);
  fs::path parent =
      existing_folder(text_member(form, "destinationParent"), "请选择保存恢复副本的本地文件夹。");
  // Compared with the canonical data folder, so a destination reached by another spelling of that
  // folder is refused as well.
  if (is_inside(parent, fs::weakly_canonical(store.data_dir())))
    refuse("不能把恢复副本放进项目记忆自己的数据文件夹，请选择其他文件夹。");
  json paths = json::array();
  // paths may be left out, but when given it must be an array of strings that are clean relative
  // paths.
  if (form.contains("paths") && !form["paths"].is_array()) refuse("参数无效：paths 应为路径列表");
  for (const auto& entry : form.value("paths", json::array())) {
    if (!entry.is_string()) refuse("参数无效：paths 应为路径列表");
    auto path = clean_relative_path(entry.get<std::string>());
    if (!path) refuse("路径无效：" + entry.get<std::string>());
    paths.push_back(*path);
  }
  // No paths means the whole library, since the empty folder is under every path.
  if (paths.empty()) paths.push_back("");
  std::string revision = text_member(form, "revisionId");
  // A version needs exactly one non-empty path and its content present in the backup.
  if (!revision.empty() && (paths.size() != 1 || paths[0] == "" || !remote.has_content(revision)))
    refuse("所选版本无法恢复，请重新选择。");

  std::string name =
      file_name_from(remote.description().value("name", "资料库")) + " 恢复 " + compact_now();
  // free_name picks a variant of the name that does not yet exist in the parent folder, so an
  // earlier recovery copy is never reused.
  name =
      free_name(name, [&](const std::string& candidate) { return fs::exists(parent / candidate); });
  fs::create_directories(parent / name);
  std::string now = iso_now();
  // totalFiles is 0 here; start_recovery sets the real count once work_of has listed the files.
  json job = {{"id", new_id("recovery")},
              {"status", "running"},
              {"profileId", text_member(form, "profileId")},
              {"libraryId", remote.remote_id()},
              {"backupSetId", point.id},
              {"paths", paths},
              {"revisionId", revision.empty() ? json(nullptr) : json(revision)},
              {"destination", (parent / name).string()},
              {"completedFiles", 0},
              {"totalFiles", 0},
              {"createdAt", now},
              {"updatedAt", now},
              {"error", nullptr}};
  start_recovery(store, work_of(store, job));
  return nullptr;
}

json retry_recovery(Store& store, const json& args) {
  // Looked up through the settled list, so a job cut off by a stopped service reads as an error
  // and can be retried.
  json job = recovery_job(store, text_argument(args, 0, "恢复任务"));
  std::string status = job.value("status", "");
  if (status == "complete") refuse("这个恢复任务已经完成。");
  if (status == "running") refuse("这个恢复任务正在进行，请等它完成或暂停后再试。");
  // The folder is made again if it was removed; restoring into it counts files already holding
  // their content as done and keeps files the user changed.
  fs::create_directories(job.value("destination", ""));
  start_recovery(store, work_of(store, job));
  return nullptr;
}

json recovery_jobs(Store& store, const json&) {
  return recovery_job_list(store);
}

json open_recovery(Store& store, const json& args) {
  json job = recovery_job(store, text_argument(args, 0, "恢复任务"));
  fs::path folder = job.value("destination", "");
  if (!fs::is_directory(folder)) refuse("恢复目录不存在：" + folder.string());
  // Pickers runs the opener program and notes the folder in the data folder.
  auto opened = Pickers(store.data_dir()).open_folder(folder);
  if (!opened) refuse(opened.error());
  return true;
}

}  // namespace memory_standin::settings

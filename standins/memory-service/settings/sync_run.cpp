#include "sync_run.h"

#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "json_file.h"
#include "libraries.h"
#include "library_files.h"
#include "library_paths.h"
#include "remote_library.h"
#include "schedule.h"
#include "scheduled_runs.h"
#include "snapshot.h"
#include "sync_state.h"
#include "unreadable_files.h"

namespace memory_standin::settings {
namespace {

using MaybeFile = std::optional<StoredFile>;

MaybeFile at(const FileMap& files, const std::string& path) {
  auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

bool same(const MaybeFile& a, const MaybeFile& b) {
  return a.has_value() == b.has_value() && (!a || a->sha256 == b->sha256);
}

// What a run will do, worked out before anything is touched.
struct Plan {
  FileMap merged;
  std::vector<std::pair<std::string, std::string>> downloads;  // path, digest
  std::vector<std::string> local_deletes;
  json conflicts = json::array();
};

json version_of(const MaybeFile& file, std::string_view kind, std::string_view device,
                std::string_view when) {
  return {{"deviceId", device},
          {"kind", file ? std::string(kind) : std::string(kind) + "-deleted"},
          {"size", file ? file->size : 0},
          {"createdAt", file && !file->modified_at.empty() ? file->modified_at : std::string(when)},
          {"revisionId", file ? file->sha256 : ""}};
}

Plan plan_run(bool two_way, bool allow_deletes, const FileMap& local, const SyncState& state,
              const std::optional<BackupSet>& latest, const RemoteLibrary& remote) {
  FileMap remote_files = latest ? latest->files : FileMap{};
  // A backup meets changes on the other side only when another computer backed up to the same
  // place since this one last did.
  bool remote_moved = latest && latest->id != state.base_set && latest->device_id != device_id();
  std::set<std::string> paths;
  for (const FileMap* files :
       std::initializer_list<const FileMap*>{&local, &state.base, &remote_files})
    for (const auto& [path, file] : *files) paths.insert(path);

  Plan plan;
  for (const auto& path : paths) {
    MaybeFile l = at(local, path), b = at(state.base, path), r = at(remote_files, path);
    if (state.choices.contains(path)) {
      std::string choice = state.choices[path].get<std::string>();
      if (choice == "both" && r) {
        auto copy = conflict_copy_path(path, latest ? latest->device_id : "");
        plan.downloads.emplace_back(copy, r->sha256);
        plan.merged[copy] = *r;
      } else if (choice != "local" && choice != "both") {
        if (!remote.has_content(choice)) refuse("所选版本已不在备份位置中，请重新选择。");
        plan.downloads.emplace_back(path, choice);
        plan.merged[path] = {.sha256 = choice, .size = 0, .modified_at = iso_now()};
        continue;
      }
      if (l) plan.merged[path] = *l;
      continue;
    }
    if (same(l, r)) {
      if (l) plan.merged[path] = *l;
      continue;
    }
    bool local_changed = !same(l, b);
    bool remote_changed = !same(r, b);
    bool conflict = local_changed && remote_changed && (two_way || remote_moved);
    if (conflict) {
      json versions = json::array({version_of(l, "local", device_id(), ""),
                                   version_of(r, "remote", latest ? latest->device_id : "",
                                              latest ? latest->created_at : "")});
      plan.conflicts.push_back({{"path", path},
                                {"localChanged", local_changed},
                                {"versions", versions},
                                {"localSha256", l ? l->sha256 : ""},
                                {"remoteSha256", r ? r->sha256 : ""}});
      continue;
    }
    if (!two_way || !remote_changed) {
      // This side's content goes out; a local deletion reaches the other side only when the
      // library allows it (a backup simply no longer lists the file; its history keeps it).
      if (l)
        plan.merged[path] = *l;
      else if (two_way && !allow_deletes && r)
        plan.merged[path] = *r;
      continue;
    }
    // Only the other side changed. A deletion made there (where it was allowed) applies here
    // too; the file's content stays in the earlier sets.
    if (r) {
      plan.downloads.emplace_back(path, r->sha256);
      plan.merged[path] = *r;
    } else {
      plan.local_deletes.push_back(path);
    }
  }
  return plan;
}

void record_failure(Store& store, json library, const std::string& text) {
  library["status"] = "error";
  library["lastError"] = text;
  library["backupTask"]["status"] = "error";
  library["backupTask"]["sourceWait"] = false;
  libraries::save(store, library);
  add_log(store, "error", library.value("name", "") + "：" + text, library.value("id", ""));
}

// A file that changed between the scan and its upload is not stable yet: the run waits and
// tries again a minute later.
void wait_for_stable_files(Store& store, json library) {
  auto retry = std::chrono::system_clock::now() + std::chrono::minutes(1);
  library["status"] = "idle";
  library["backupTask"]["status"] = "retrying";
  library["backupTask"]["sourceWait"] = true;
  library["backupTask"]["retryAt"] = iso_time(retry);
  libraries::save(store, library);
  add_log(store, "info", library.value("name", "") + "：文件仍在修改，稳定后自动继续备份",
          library.value("id", ""));
  std::string id = library.value("id", "");
  store.at("settings.retry." + id, Clock::now() + std::chrono::minutes(1), [id](Store& later) {
    try {
      if (libraries::find(later, id)) run_library(later, id);
    } catch (const std::exception&) {
      // The library became local only meanwhile: nothing to retry.
    }
  });
}

struct Counts {
  int uploaded = 0;
  int downloaded = 0;
};

// Carries the plan out. Answers false when a file changed under the run.
bool apply_plan(const json& library, Plan& plan, RemoteLibrary& remote, Counts& counts) {
  std::filesystem::path root = library_root(library);
  for (const auto& [path, digest] : plan.downloads) {
    std::string bytes = remote.get(digest);
    write_text(inside_library(root, path), bytes);
    plan.merged[path].size = static_cast<std::int64_t>(bytes.size());
    ++counts.downloaded;
  }
  for (const auto& path : plan.local_deletes) {
    std::error_code ignored;
    std::filesystem::remove(inside_library(root, path), ignored);
  }
  for (const auto& [path, file] : plan.merged) {
    if (remote.has_content(file.sha256)) continue;
    auto bytes = read_text(root / path);
    if (!bytes || bytes_sha256(*bytes) != file.sha256) return false;
    remote.put(*bytes);
    ++counts.uploaded;
  }
  return true;
}

void run_checked(Store& store, json library) {
  bool two_way = libraries::is_test(library);
  RemoteLibrary remote = remote_of_library(store, library);
  if (!remote.exists()) remote.describe(library.value("name", ""), library.value("category", ""));

  std::string id = library.value("id", "");
  SyncState state = load_sync_state(store, id);
  FileMap agreed_before = state.base;
  LocalFiles local = scan_syncable_files(store, library);
  auto latest = remote.latest();
  hold_back_unreadable(local, state, latest);
  Plan plan =
      plan_run(two_way, library.value("allowDeletes", false), local.files, state, latest, remote);

  if (!plan.conflicts.empty()) {
    state.conflicts = plan.conflicts;
    save_sync_state(store, id, state);
    auto count = plan.conflicts.size();
    library["status"] = "conflict";
    library["counts"]["conflicts"] = count;
    library["lastError"] =
        "有 " + std::to_string(count) + " 个文件在两边都有修改，请在冲突处理中选择要保留的内容。";
    library["backupTask"]["status"] = "error";
    libraries::save(store, library);
    add_log(store, "error",
            library.value("name", "") + "：" + library["lastError"].get<std::string>(), id);
    return;
  }

  Counts counts;
  if (!apply_plan(library, plan, remote, counts)) return wait_for_stable_files(store, library);
  std::string set_id = latest ? latest->id : "";
  if (!latest || latest->files.size() != plan.merged.size() ||
      !std::equal(plan.merged.begin(), plan.merged.end(), latest->files.begin(),
                  [](const auto& a, const auto& b) {
                    return a.first == b.first && a.second.sha256 == b.second.sha256;
                  }))
    set_id = remote.write_set(plan.merged, device_id()).id;

  state = SyncState{.base_set = set_id, .base = plan.merged};
  keep_agreement_on_unreadable(state.base, agreed_before, local);
  save_sync_state(store, id, state);
  store.cancel("settings.retry." + id);

  std::string now = iso_now();
  library["status"] = "idle";
  library["lastSync"] = now;
  library["lastError"] = nullptr;
  library["remoteId"] = remote.remote_id();
  library["counts"] = {{"conflicts", 0}, {"uploaded", counts.uploaded}};
  library["backupTask"] = {{"status", "complete"},
                           {"sourceWait", false},
                           {"nextRunAt", next_run_at(library)},
                           {"retryAt", nullptr},
                           {"lastSuccessAt", now}};
  if (!local.unreadable.empty()) return record_failure(store, library, unreadable_text(local));
  libraries::save(store, library);
  std::string name = library.value("name", "");
  add_log(store, "success",
          two_way ? name + "：同步完成，上传 " + std::to_string(counts.uploaded) + " 项，下载 " +
                        std::to_string(counts.downloaded) + " 项"
                  : name + "：备份完成，上传 " + std::to_string(counts.uploaded) + " 项",
          id);
}

}  // namespace

std::string conflict_copy_path(std::string_view path, std::string_view device) {
  return with_name_note(path, " (冲突副本 " + std::string(device) + " " + compact_now() + ")");
}

void run_library(Store& store, std::string_view library_id) {
  json library = libraries::require(store, library_id);
  if (library.value("syncMode", "") == "local")
    refuse("这个资料库仅在本机使用，没有备份位置；请先在资料库设置中添加备份。");
  try {
    run_checked(store, library);
  } catch (const Refusal& refusal) {
    record_failure(store, libraries::require(store, library_id), refusal.what());
  } catch (const std::exception& failure) {
    record_failure(store, libraries::require(store, library_id),
                   std::string("备份未完成：") + failure.what());
  }
  // Whatever the outcome, the schedule's next run lies ahead of this one.
  json done = libraries::require(store, library_id);
  done["backupTask"]["nextRunAt"] = next_run_at(done);
  libraries::save(store, done);
  arm_schedules(store);
}

std::filesystem::path download_remote_file(Store& store, std::string_view library_id,
                                           std::string_view relative) {
  json library = libraries::require(store, library_id);
  if (library.value("syncMode", "") == "local") refuse("这个资料库仅在本机使用，没有云端文件。");
  auto path = clean_relative_path(relative);
  if (!path || path->empty()) refuse("路径无效：" + std::string(relative));
  FileMap base = load_sync_state(store, library.value("id", "")).base;
  auto found = base.find(*path);
  if (found == base.end()) refuse("云端没有这个文件：" + *path);
  RemoteLibrary remote = remote_of_library(store, library);
  auto target = inside_library(library_root(library), *path);
  if (std::filesystem::exists(target)) refuse("本机已有这个文件：" + *path);
  write_text(target, remote.get(found->second.sha256));
  store.changed();
  return target;
}

}  // namespace memory_standin::settings

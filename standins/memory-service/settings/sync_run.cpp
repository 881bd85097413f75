#include "sync_run.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "edits_during_sync.h"
#include "file_errors.h"
#include "guarded_changes.h"
#include "json_file.h"
#include "libraries.h"
#include "library_files.h"
#include "library_paths.h"
#include "remote_library.h"
#include "schedule.h"
#include "scheduled_runs.h"
#include "shared_state.h"
#include "snapshot.h"
#include "stale_temporaries.h"
#include "sync_plan.h"
#include "sync_state.h"
#include "unreadable_files.h"

namespace memory_standin::settings {
namespace {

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

// What a run did not carry out because the library's folder was not as its plan saw it: the
// paths a user changed meanwhile (each a conflict now), and the files their change keeps from
// arriving (a folder's file while a file of the folder's name is left alone, or the reverse),
// which wait for the conflict's outcome.
struct Untouched {
  std::set<std::string> changed;
  std::set<std::string> held;
  // The other side's files that did not take their place, each with the reason the run gives:
  // put beside a folder this computer keeps there, or not written at all (and also held).
  std::map<std::string, std::string> not_placed;
};

// Whether one path lies inside the other or is the same.
bool related(const std::string& a, const std::string& b) {
  return a == b || a.starts_with(b + "/") || b.starts_with(a + "/");
}

std::string kept_beside_folder_text(const std::string& path, const std::string& copy) {
  return "另一台电脑同步来的文件 " + path + " 已另存为 " + copy + "：本机的 " + path +
         " 是文件夹，里面的文件（包括不参与同步的隐藏或排除的文件）都已保留。";
}

// The run's outcome when files did not take their place: how many, with the first one's reason.
std::string not_placed_text(const std::map<std::string, std::string>& not_placed) {
  auto count = not_placed.size();
  std::string text = "本轮有 " + std::to_string(count) + " 个文件没有放到原位置，其余内容已同步：" +
                     not_placed.begin()->second;
  if (count > 1) text += "（另有 " + std::to_string(count - 1) + " 个）";
  return text;
}

// A folder this computer keeps stands where the other side's file was to arrive: the file goes
// beside it under the name "保留两份" gives the other side's version, and the plan holds it
// there in place of the path, so both sides end with the folder's name free and the file kept.
void put_beside_folder(const std::filesystem::path& root, Plan& plan, const std::string& path,
                       std::string_view bytes, std::string_view their_device,
                       Untouched& untouched) {
  auto copy = conflict_copy_path(path, their_device);
  if (replace_if_as_planned(root, copy, std::nullopt, bytes, FolderAtPath::UsersOwn) !=
      Carried::Done)
    refuse(write_failure_text(root / copy, EEXIST));
  for (FileMap* files : {&plan.merged, &plan.agreed}) rename_entry(*files, path, copy);
  untouched.not_placed[path] = kept_beside_folder_text(path, copy);
}

// Carries the plan out: deletions first, so a folder's files are gone before a file of its name
// arrives and a file before a folder's files do; then what the other side sent; then what goes
// up. A local file is replaced or removed only while it is still as the plan saw it (`local`).
// A file from the other side that cannot be written fails alone; the rest goes on. `taken` are
// the paths where the other side's file (or its lack) took its place here, or beside a folder.
// Answers false when a file changed while it was read to be sent.
bool apply_plan(const json& library, Plan& plan, RemoteLibrary& remote, const FileMap& local,
                std::string_view their_device, Counts& counts, Untouched& untouched,
                std::set<std::string>& taken) {
  std::filesystem::path root = library_root(library);
  auto planned = [&](const std::string& path) -> std::optional<StoredFile> {
    auto found = local.find(path);
    if (found == local.end()) return std::nullopt;
    return found->second;
  };
  for (const auto& path : plan.local_deletes)
    if (remove_if_as_planned(root, path, planned(path)) == Carried::LeftAlone)
      untouched.changed.insert(path);
    else
      taken.insert(path);
  for (const auto& [path, digest] : plan.downloads) {
    if (std::ranges::any_of(untouched.changed,
                            [&](const auto& kept) { return related(path, kept); })) {
      untouched.held.insert(path);
      continue;
    }
    std::string bytes = remote.get(digest);
    auto folder =
        std::ranges::any_of(plan.local_deletes,
                            [&](const auto& gone) { return gone.starts_with(path + "/"); })
            ? FolderAtPath::EmptiedByTheRun
            : FolderAtPath::UsersOwn;
    try {
      auto carried = replace_if_as_planned(root, path, planned(path), bytes, folder);
      if (carried == Carried::LeftAlone) {
        untouched.changed.insert(path);
        continue;
      }
      plan.merged[path].size = static_cast<std::int64_t>(bytes.size());
      if (carried == Carried::FolderInTheWay)
        put_beside_folder(root, plan, path, bytes, their_device, untouched);
    } catch (const Refusal& failure) {
      untouched.held.insert(path);
      untouched.not_placed[path] = failure.what();
      continue;
    }
    taken.insert(path);
    ++counts.downloaded;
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

// What the run agreed on leaves out the paths it did not carry out: for them what was agreed
// before stands, so the next run still sees this computer's change as a change.
void keep_agreement_on_untouched(FileMap& agreed, const FileMap& before,
                                 const Untouched& untouched) {
  keep_earlier_agreement(agreed, before, [&](const std::string& path) {
    return untouched.changed.contains(path) || untouched.held.contains(path);
  });
}

// A run that stops once it has taken files from the other side (the store refuses a content or
// the new set, or a file changes while it is sent) writes no set, yet this computer now holds
// those files as the other side's newest set does: that is recorded as agreed, and every other
// path as the run found both sides sharing it. A file that arrived and is then deleted or edited
// here is this computer's own change, never the other side's. Where no shared state was found,
// only the taken paths' agreement changes. Nothing is recorded against a damaged newest set.
void keep_what_was_taken(Store& store, const std::string& library_id, const PlanInput& input,
                         const std::vector<BackupSet>& sets, const std::set<std::string>& taken) {
  const auto& latest = input.latest;
  if (taken.empty() || !latest || input.standing == RemoteStanding::Damaged) return;
  SyncState kept = input.state;
  if (input.shared) {
    kept.base_set = latest->id;
    kept.base = input.shared->files;
    kept.chain = chain_of(*latest, sets, input.state.chain);
  }
  for (const auto& path : taken)
    if (auto theirs = latest->files.find(path); theirs != latest->files.end())
      kept.base[path] = theirs->second;
    else
      kept.base.erase(path);
  save_sync_state(store, library_id, kept);
}

// Whether a path takes part in the library's synchronisation on this computer.
std::function<bool(const std::string&)> scope_of(const json& library) {
  return [&library](const std::string& path) {
    return !is_protected_path(path) && !is_excluded(library, path) && !is_sync_off(library, path);
  };
}

// A new set is made from the newest one the run compared with. A synchronisation that had none
// to compare with (the copy gone or emptied, or its newest set damaged) wrote this computer's
// files and none of an unreadable newest set's: its set is made from this computer's own chain,
// so another computer merges from what it really holds. Either way it records the chain it
// descends from, so another computer finds what it shares with it past a set that cannot be read.
RemoteLibrary::SetOrigin origin_of_new_set(const SyncState& state,
                                           const std::vector<BackupSet>& sets,
                                           const std::optional<DamagedSet>& damaged,
                                           const std::optional<BackupSet>& latest, bool two_way) {
  std::string base_id = two_way && (damaged || !latest) ? origin_in_own_chain(state, sets)
                        : latest                        ? latest->id
                                                        : "";
  return {.base_id = base_id,
          .written_after = damaged ? damaged->id : "",
          .chain = chain_from(base_id, sets, state.chain)};
}

std::string changed_meanwhile_text(std::size_t count) {
  return "有 " + std::to_string(count) +
         " 个文件在本轮同步进行时被修改，已保留本机的修改，其余内容已同步。请在冲突处理中选择要保留"
         "的内容。";
}

void run_checked(Store& store, json library) {
  bool two_way = libraries::is_test(library);
  RemoteLibrary remote = remote_of_library(store, library);
  remove_stale_temporaries(store, library, remote);
  std::string id = library.value("id", "");
  SyncState state = load_sync_state(store, id);
  FileMap agreed_before = state.base;
  // Only a two-way synchronisation takes deletions from the other side; a backup whose copy is
  // gone simply backs everything up again.
  auto kept_sets = remote.stored_sets();
  const StoredSets& stored = *kept_sets;
  const std::vector<BackupSet>& sets = stored.readable;
  // A newest set that cannot be read is never passed over for an older one: a synchronisation
  // leaves every file to the user; a backup, which takes nothing from the other side, writes
  // its complete new set after it.
  auto damaged = stored.damaged_newest();
  auto standing = !two_way  ? RemoteStanding::Agreed
                  : damaged ? RemoteStanding::Damaged
                            : standing_of(remote, stored, state);
  LocalFiles local = scan_syncable_files(store, library);
  std::optional<BackupSet> latest;
  if (standing != RemoteStanding::Missing && !sets.empty()) latest = sets.front();
  std::optional<SharedState> shared;
  if (latest) shared = shared_state(state, sets, *latest);
  // Sets written before they recorded where they came from tell nothing against the agreement.
  if (!shared && standing == RemoteStanding::Agreed) shared = SharedState{.files = state.base};
  hold_back_unreadable(local, state, latest);
  PlanInput input{.two_way = two_way,
                  .allow_deletes = library.value("allowDeletes", false),
                  .local = local.files,
                  .state = state,
                  .latest = latest,
                  .remote = remote,
                  .standing = standing,
                  .shared = shared,
                  .damaged_set = damaged_set_of(standing, stored, state),
                  .in_scope = scope_of(library)};
  Plan plan = plan_run(input);
  if (plan.conflicts.empty() && !plan.stop_reason.empty())
    return record_failure(store, library, plan.stop_reason);

  if (!plan.conflicts.empty()) {
    state.conflicts = plan.conflicts;
    save_sync_state(store, id, state);
    auto count = plan.conflicts.size();
    library["status"] = "conflict";
    library["counts"]["conflicts"] = count;
    library["lastError"] = !plan.stop_reason.empty()
                               ? plan.stop_reason
                               : "有 " + std::to_string(count) +
                                     " 个文件在两边都有修改，请在冲突处理中选择要保留的内容。";
    library["backupTask"]["status"] = "error";
    libraries::save(store, library);
    add_log(store, "error",
            library.value("name", "") + "：" + library["lastError"].get<std::string>(), id);
    return;
  }

  // Made (or made again) only once nothing of this computer's depends on what it lacks.
  if (!remote.exists()) remote.describe(library.value("name", ""), library.value("category", ""));
  edit_as_the_user_meanwhile(store, id, library_root(library), plan, remote);
  Counts counts;
  // Contents found damaged go up again from here, whatever the plan sends.
  counts.uploaded += rewrite_damaged_contents(remote, library_root(library), local.files);
  Untouched untouched;
  std::set<std::string> taken;
  bool stable = false;
  try {
    stable = apply_plan(library, plan, remote, local.files, latest ? latest->device_id : "", counts,
                        untouched, taken);
  } catch (const std::exception&) {
    keep_what_was_taken(store, id, input, sets, taken);
    throw;
  }
  // Until the new set is written and agreed on, in case the store refuses it.
  keep_what_was_taken(store, id, input, sets, taken);
  if (!stable) return wait_for_stable_files(store, library);
  json changed_meanwhile = json::array();
  for (const auto& path : untouched.changed)
    changed_meanwhile.push_back(conflict_at(path, file_now(library_root(library), path), input));
  std::optional<BackupSet> agreed = latest;
  if (damaged || !latest || latest->files.size() != plan.merged.size() ||
      !std::equal(plan.merged.begin(), plan.merged.end(), latest->files.begin(),
                  [](const auto& a, const auto& b) {
                    return a.first == b.first && a.second.sha256 == b.second.sha256;
                  }))
    agreed = remote.write_set(plan.merged, device_id(),
                              origin_of_new_set(state, sets, damaged, latest, two_way));

  state =
      SyncState{.base_set = agreed ? agreed->id : "",
                .base = plan.agreed,
                .chain = agreed ? chain_of(*agreed, sets, state.chain) : std::vector<std::string>{},
                .conflicts = changed_meanwhile};
  keep_agreement_on_unreadable(state.base, agreed_before, local);
  keep_agreement_on_untouched(state.base, agreed_before, untouched);
  save_sync_state(store, id, state);
  store.cancel("settings.retry." + id);

  std::string now = iso_now();
  json task_before = library["backupTask"].is_object() ? library["backupTask"] : json::object();
  library["status"] = "idle";
  library["lastSync"] = now;
  library["lastError"] = nullptr;
  library["remoteId"] = remote.remote_id();
  library["counts"] = {{"conflicts", 0}, {"uploaded", counts.uploaded}};
  library["backupTask"] = {{"status", "complete"},
                           {"sourceWait", false},
                           {"nextRunAt", next_run_at(library)},
                           {"retryAt", nullptr},
                           {"lastSuccessAt", task_before.value("lastSuccessAt", json(nullptr))}};
  if (!changed_meanwhile.empty()) {
    // The rest was carried out, but the run is no success while a change waits for the user.
    library["status"] = "conflict";
    library["counts"]["conflicts"] = changed_meanwhile.size();
    library["lastError"] = changed_meanwhile_text(changed_meanwhile.size());
    library["backupTask"]["status"] = "error";
    libraries::save(store, library);
    add_log(store, "error",
            library.value("name", "") + "：" + library["lastError"].get<std::string>(), id);
    if (!untouched.not_placed.empty())
      add_log(store, "error",
              library.value("name", "") + "：" + not_placed_text(untouched.not_placed), id);
    return;
  }
  if (!untouched.not_placed.empty())
    return record_failure(store, library, not_placed_text(untouched.not_placed));
  if (!local.unreadable.empty()) return record_failure(store, library, unreadable_text(local));
  // Only a run that carried everything out is a success.
  library["backupTask"]["lastSuccessAt"] = now;
  libraries::save(store, library);
  std::string name = library.value("name", "");
  if (damaged && !two_way)
    add_log(store, "info",
            name + "：备份位置中最新的恢复点 " + damaged->id +
                " 已损坏，无法读取；本次备份已在它之后写入完整的新恢复点。",
            id);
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

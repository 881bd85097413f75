#include "sync_plan.h"

#include <algorithm>
#include <map>
#include <set>

#include "clock_text.h"
#include "sync_run.h"

namespace memory_standin::settings {
namespace {

using MaybeFile = std::optional<StoredFile>;

constexpr const char* kRemoteMissing =
    "云端资料库已不在备份位置中，本轮同步已停止，没有删除任何文件。请在冲突处理中选择要保留的内容，"
    "「使用本地内容」会从本机重新上传。";
constexpr const char* kRemoteOlder =
    "云端资料库比上次同步时更旧（可能被清空或回退），本轮同步已停止，没有删除任何文件。请在冲突处理"
    "中选择要保留的内容，「使用本地内容」会从本机重新上传。";

constexpr const char* kRemoteDiverged =
    "云端资料库的最新状态不是在上次同步的内容上产生的（可能另一台电脑同时同步过），本轮同步已停止，"
    "没有删除任何文件。请在冲突处理中选择要保留的内容，「使用本地内容」会从本机重新上传。";

// Every file is then the user's choice; "使用本地内容" makes this computer's copy the new newest
// state, written after the damaged one.
std::string remote_damaged(std::string_view set_id, bool asked) {
  return "云端资料库的最新状态 " + std::string(set_id) +
         " 已损坏，无法读取，本轮同步已停止，没有删除任何文件。" +
         (asked ? "请在冲突处理中选择要保留的内容，「使用本地内容」会从本机重新上传。"
                : "本机没有可以重新上传的文件，请在保存着这个资料库文件的电脑上同步。");
}

// The set this computer agreed on can no longer be read: what it held is known here alone.
std::string agreed_damaged(std::string_view set_id) {
  return "云端资料库上次同步时的状态 " + std::string(set_id) +
         " 已损坏，无法读取，本轮同步已停止，没有删除任何文件。请在冲突处理中选择要保留的内容，"
         "「使用本地内容」会从本机重新上传。";
}

// The way back from the newest set ends at a set that cannot be read before it reaches anything
// this computer agreed on: which files the other side changed is unknown.
std::string chain_damaged(std::string_view set_id) {
  return "云端资料库最新状态之前的状态 " + std::string(set_id) +
         " 已损坏，无法读取，无法确定另一台电脑改过哪些文件，本轮同步已停止，没有删除任何文件。"
         "请在冲突处理中选择要保留的内容，「使用本地内容」会从本机重新上传。";
}

std::string too_many_deletions(std::size_t deletions, std::size_t agreed) {
  return "本轮同步会删除 " + std::to_string(deletions) + " 个文件，超过上次同步时 " +
         std::to_string(agreed) +
         " 个文件的一半，已停止，没有删除任何文件。请在冲突处理中确认要保留的内容。";
}

MaybeFile at(const FileMap& files, const std::string& path) {
  auto found = files.find(path);
  if (found == files.end()) return std::nullopt;
  return found->second;
}

// The other side's files: those of its newest set, none without one.
const FileMap& remote_files_of(const PlanInput& input) {
  static const FileMap kNone;
  return input.latest ? input.latest->files : kNone;
}

// What changes are told by: the state both sides share, else (where none can be found) what
// this computer last agreed, which then decides only what is asked.
const FileMap& base_of(const PlanInput& input) {
  return input.shared ? input.shared->files : input.state.base;
}

bool same(const MaybeFile& a, const MaybeFile& b) {
  return a.has_value() == b.has_value() && (!a || a->sha256 == b->sha256);
}

// One path as this computer, the shared state and the other side hold it.
struct Sides {
  MaybeFile local, base, remote;
};

json version_of(const MaybeFile& file, std::string_view kind, std::string_view device,
                std::string_view when) {
  return {{"deviceId", device},
          {"kind", file ? std::string(kind) : std::string(kind) + "-deleted"},
          {"size", file ? file->size : 0},
          {"createdAt", file && !file->modified_at.empty() ? file->modified_at : std::string(when)},
          {"revisionId", file ? file->sha256 : ""}};
}

// The other side's removal of a shared file, as the set that made it tells it: the first of the
// unbroken run of its newest sets without the file.
json removal_there(const std::string& path, const PlanInput& input) {
  const BackupSet* removed_by = input.latest ? &*input.latest : nullptr;
  for (const BackupSet* set : input.shared->since) {
    if (set->files.contains(path)) break;
    removed_by = set;
  }
  return version_of(std::nullopt, "remote", removed_by ? removed_by->device_id : "",
                    removed_by ? removed_by->created_at : "");
}

// A side's lack of a file is offered as its deletion only where that side really removed it:
// the other side's where the shared state held it, this computer's where the state it is told
// by did. Otherwise that side simply never had the file, and no such version is shown.
json conflict_of(const std::string& path, const Sides& sides, const PlanInput& input) {
  const auto& latest = input.latest;
  json versions = json::array();
  if (sides.local || sides.base)
    versions.push_back(version_of(sides.local, "local", device_id(), ""));
  if (sides.remote) {
    versions.push_back(version_of(sides.remote, "remote", latest->device_id, latest->created_at));
  } else if (input.shared && sides.base) {
    versions.push_back(removal_there(path, input));
  }
  return {{"path", path},
          {"localChanged", !input.shared || !same(sides.local, sides.base)},
          {"versions", versions},
          {"localSha256", sides.local ? sides.local->sha256 : ""},
          {"remoteSha256", sides.remote ? sides.remote->sha256 : ""}};
}

// The paths of `files` inside a folder.
std::vector<std::string> inside(const FileMap& files, const std::string& folder) {
  std::vector<std::string> found;
  std::string prefix = folder + "/";
  for (auto it = files.lower_bound(prefix); it != files.end() && it->first.starts_with(prefix);
       ++it)
    found.push_back(it->first);
  return found;
}

// Carries the user's choice for a conflict into the plan. Answers false when the chosen version
// is no longer to be had, so the path is decided anew (and comes back as a conflict when both
// sides still differ) instead of failing every later run.
bool apply_choice(Plan& plan, const std::string& path, const std::string& choice,
                  const Sides& sides, const PlanInput& input) {
  if (choice == "both") {
    if (sides.remote) {
      auto copy = conflict_copy_path(path, input.latest ? input.latest->device_id : "");
      plan.downloads.emplace_back(copy, sides.remote->sha256);
      plan.merged[copy] = *sides.remote;
    }
    if (sides.local) plan.merged[path] = *sides.local;
    return true;
  }
  // This computer's version, named as such or chosen by the digest the conflict offered. Where
  // this computer's item is a folder, the other side's file is not dropped for it: it arrives
  // beside the folder under a conflict copy's name (settled with the kinds; a damaged newest
  // state has no file of its own to bring).
  if (choice == "local" || (sides.local && sides.local->sha256 == choice)) {
    if (sides.local) {
      plan.merged[path] = *sides.local;
    } else if (sides.remote && !inside(input.local, path).empty() &&
               input.standing != RemoteStanding::Damaged) {
      plan.downloads.emplace_back(path, sides.remote->sha256);
      plan.merged[path] = *sides.remote;
    }
    return true;
  }
  // The version without the file: the deletion made on either side is kept.
  if (choice.empty()) {
    if (sides.local) plan.local_deletes.push_back(path);
    return true;
  }
  if (!input.remote.has_content(choice)) return false;
  plan.downloads.emplace_back(path, choice);
  plan.merged[path] = {.sha256 = choice, .size = 0, .modified_at = iso_now()};
  return true;
}

// Whether both sides are still as they were when the user chose: a file changed on either side
// since then is decided anew rather than replaced or deleted by the earlier choice.
bool still_as_chosen(const PlanInput& input, const std::string& path, const Sides& sides) {
  const json& chosen_on = input.state.chosen_on;
  if (!chosen_on.contains(path) || !chosen_on[path].is_object()) return true;
  const json& seen = chosen_on[path];
  return seen.value("localSha256", "") == (sides.local ? sides.local->sha256 : "") &&
         seen.value("remoteSha256", "") == (sides.remote ? sides.remote->sha256 : "");
}

// Paths whose change the run would make without asking, kept apart so the guards can hold them
// back: what the other side would remove or replace here, and what this side removes there.
struct Losses {
  std::vector<std::string> here;
  std::vector<std::string> deleted_here;
  std::vector<std::string> there;
};

void decide(Plan& plan, Losses& losses, const std::string& path, const Sides& sides,
            const PlanInput& input, bool remote_moved) {
  const auto& [l, b, r] = sides;
  if (same(l, r)) {
    if (l) plan.merged[path] = *l;
    return;
  }
  bool local_changed = !same(l, b);
  bool remote_changed = !same(r, b);
  if (local_changed && remote_changed && (input.two_way || remote_moved)) {
    plan.conflicts.push_back(conflict_of(path, sides, input));
    return;
  }
  if (!input.two_way || !remote_changed) {
    // This side's content goes out; a local deletion reaches the other side only when the
    // library allows it (a backup simply no longer lists the file; its history keeps it).
    if (l)
      plan.merged[path] = *l;
    else if (input.two_way && !input.allow_deletes && r)
      plan.merged[path] = *r;
    else if (input.two_way && r)
      losses.there.push_back(path);
    return;
  }
  // Only the other side changed. A deletion made there (where it was allowed) applies here
  // too; the file's content stays in the earlier sets.
  if (r) {
    plan.downloads.emplace_back(path, r->sha256);
    plan.merged[path] = *r;
    if (l) losses.here.push_back(path);
  } else {
    plan.local_deletes.push_back(path);
    losses.here.push_back(path);
    losses.deleted_here.push_back(path);
  }
}

void hold_back(Plan& plan, const std::vector<std::string>& paths, const PlanInput& input) {
  for (const auto& path : paths)
    plan.conflicts.push_back(conflict_at(path, at(input.local, path), input));
}

// Moves the file the plan fetches from the other side at `from` to `to`, keeping this computer's
// item of the same name where it is (a file, or a folder whose files stay as they are).
void fetch_under_another_name(Plan& plan, const std::string& from, const std::string& to) {
  for (auto& [path, digest] : plan.downloads)
    if (path == from) path = to;
  rename_entry(plan.merged, from, to);
}

// A set never lists one path both as a file and as a folder, so a plan that would is settled
// here. Where one side replaced an item the other side still holds as agreed (a file by a
// folder, or a folder's files by a file), the old item is deleted there, under the usual guards,
// even where plain deletions do not travel: the new one cannot arrive beside it. Where the other
// side's item is new or changed, this computer's item is never deleted for it: the path is a
// conflict, and once the user keeps this computer's item the other side's arrives under a
// conflict copy's name. `chosen` are the paths settled by the user's choice in this plan.
void settle_kinds(Plan& plan, Losses& losses, const PlanInput& input,
                  const std::set<std::string>& chosen) {
  auto agreed_and_untouched = [&](const std::string& path) {
    auto base = at(base_of(input), path);
    return !input.local.contains(path) && base && same(base, at(plan.merged, path));
  };
  std::vector<std::string> files;
  for (const auto& [path, file] : plan.merged)
    if (!inside(plan.merged, path).empty()) files.push_back(path);
  for (const auto& path : files) {
    if (!plan.merged.contains(path) || !input.in_scope(path)) continue;
    std::string copy =
        conflict_copy_path(path, input.latest ? input.latest->device_id : std::string());
    bool file_here = same(at(input.local, path), at(plan.merged, path));
    std::vector<std::string> theirs, ours;
    for (const auto& each : inside(plan.merged, path))
      if (input.in_scope(each)) (input.local.contains(each) ? ours : theirs).push_back(each);
    if (file_here) {
      std::erase_if(theirs, [&](const std::string& each) {
        if (!agreed_and_untouched(each)) return false;
        plan.merged.erase(each);
        losses.there.push_back(each);
        return true;
      });
      if (theirs.empty()) continue;
      if (!chosen.contains(path)) {
        plan.conflicts.push_back(conflict_at(path, at(input.local, path), input));
        continue;
      }
      for (const auto& each : theirs)
        fetch_under_another_name(plan, each, copy + each.substr(path.size()));
      continue;
    }
    if (!ours.empty() && !chosen.contains(path) && agreed_and_untouched(path)) {
      plan.merged.erase(path);
      losses.there.push_back(path);
    } else if (chosen.contains(path)) {
      fetch_under_another_name(plan, path, copy);
    } else {
      plan.conflicts.push_back(conflict_at(path, at(input.local, path), input));
    }
  }
}

std::string stop_reason_of(const PlanInput& input) {
  switch (input.standing) {
    case RemoteStanding::Missing:
      return kRemoteMissing;
    case RemoteStanding::Diverged:
      return kRemoteDiverged;
    case RemoteStanding::AgreedDamaged:
      return agreed_damaged(input.state.base_set);
    case RemoteStanding::ChainDamaged:
      return chain_damaged(input.damaged_set);
    default:
      return kRemoteOlder;
  }
}

// A side that cannot be trusted deletes nothing here; where no shared state tells its changes
// apart, it replaces nothing here either. A run that would delete more than half of what was
// agreed asks first, per direction.
void guard(Plan& plan, const Losses& losses, std::size_t agreed, const PlanInput& input) {
  if (input.standing != RemoteStanding::Agreed) {
    const auto& untrusted = input.shared ? losses.deleted_here : losses.here;
    if (!untrusted.empty()) {
      hold_back(plan, untrusted, input);
      plan.stop_reason = stop_reason_of(input);
    }
    if (!input.shared) return;
  }
  std::size_t held = 0;
  if (losses.deleted_here.size() * 2 > agreed) {
    hold_back(plan, losses.deleted_here, input);
    held += losses.deleted_here.size();
  }
  if (losses.there.size() * 2 > agreed) {
    hold_back(plan, losses.there, input);
    held += losses.there.size();
  }
  if (held > 0 && plan.stop_reason.empty()) plan.stop_reason = too_many_deletions(held, agreed);
}

}  // namespace

RemoteStanding standing_of(const RemoteLibrary& remote, const StoredSets& stored,
                           const SyncState& state) {
  if (state.base_set.empty()) return RemoteStanding::Agreed;
  if (!remote.exists()) return RemoteStanding::Missing;
  const auto& sets = stored.readable;
  auto by_id = sets_by_id(sets);
  // Back from the newest set through the sets it descends from, to this computer's chain; made
  // from the agreed set, even through sets that can no longer be read or were removed.
  std::optional<Lineage> way;
  if (!sets.empty()) {
    way = way_to_chain(sets.front(), by_id, state);
    if (way->ids.back() == state.base_set) return RemoteStanding::Agreed;
  }
  auto damaged = [&](const std::string& id) {
    return std::ranges::any_of(stored.damaged, [&](const DamagedSet& set) { return set.id == id; });
  };
  if (damaged(state.base_set)) return RemoteStanding::AgreedDamaged;
  if (way && !way->stops_at.empty() && damaged(way->stops_at)) return RemoteStanding::ChainDamaged;
  if (!by_id.contains(state.base_set)) return RemoteStanding::Older;
  // Written before sets recorded where they came from: nothing to tell by.
  auto last = way ? by_id.find(way->ids.back()) : by_id.end();
  return last != by_id.end() && !last->second->base_id ? RemoteStanding::Agreed
                                                       : RemoteStanding::Diverged;
}

std::string damaged_set_of(RemoteStanding standing, const StoredSets& stored,
                           const SyncState& state) {
  if (standing == RemoteStanding::Damaged)
    if (auto newest = stored.damaged_newest()) return newest->id;
  if (standing != RemoteStanding::ChainDamaged || stored.readable.empty()) return "";
  return way_to_chain(stored.readable.front(), sets_by_id(stored.readable), state).stops_at;
}

Plan plan_run(const PlanInput& input) {
  const auto& latest = input.latest;
  const auto& state = input.state;
  const FileMap& remote_files = remote_files_of(input);
  // A backup meets changes on the other side only when another computer backed up to the same
  // place since this one last did.
  bool remote_moved = latest && latest->id != state.base_set && latest->device_id != device_id();
  std::set<std::string> paths;
  for (const FileMap* files :
       std::initializer_list<const FileMap*>{&input.local, &base_of(input), &remote_files})
    for (const auto& [path, file] : *files) paths.insert(path);

  Plan plan;
  Losses losses;
  std::set<std::string> chosen;
  std::size_t agreed = 0;
  std::set<std::string> out_of_scope;
  for (const auto& path : paths) {
    Sides sides{at(input.local, path), at(base_of(input), path), at(remote_files, path)};
    // A file that left the synchronisation's scope here was not deleted: the other side keeps
    // it as it has it.
    if (input.two_way && !input.in_scope(path)) {
      if (sides.remote) plan.merged[path] = *sides.remote;
      out_of_scope.insert(path);
      continue;
    }
    if (sides.base) ++agreed;
    if (state.choices.contains(path) && state.choices[path].is_string() &&
        still_as_chosen(input, path, sides) &&
        apply_choice(plan, path, state.choices[path].get<std::string>(), sides, input)) {
      chosen.insert(path);
      continue;
    }
    if (input.standing == RemoteStanding::Damaged) {
      plan.conflicts.push_back(conflict_of(path, sides, input));
      continue;
    }
    decide(plan, losses, path, sides, input, remote_moved);
  }
  if (input.standing == RemoteStanding::Damaged) {
    // Without anything to choose from, nothing here can stand for the damaged state.
    if (!plan.conflicts.empty() || chosen.empty())
      plan.stop_reason = remote_damaged(input.damaged_set, !plan.conflicts.empty());
  } else if (input.two_way) {
    settle_kinds(plan, losses, input, chosen);
    guard(plan, losses, agreed, input);
    // A path held back for more than one reason is asked about once.
    std::set<std::string> asked;
    plan.conflicts.erase(std::remove_if(plan.conflicts.begin(), plan.conflicts.end(),
                                        [&](const json& conflict) {
                                          return !asked.insert(conflict.value("path", "")).second;
                                        }),
                         plan.conflicts.end());
  }

  plan.agreed = plan.merged;
  keep_earlier_agreement(plan.agreed, state.base,
                         [&](const std::string& path) { return out_of_scope.contains(path); });
  return plan;
}

json conflict_at(const std::string& path, const std::optional<StoredFile>& local,
                 const PlanInput& input) {
  return conflict_of(path, {local, at(base_of(input), path), at(remote_files_of(input), path)},
                     input);
}

}  // namespace memory_standin::settings

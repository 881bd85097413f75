/*
 * For tests, reads the "editDuringSync" map through live_knob from the store's data folder and
 * overwrites each listed library file that the given plan would change. touches decides this from
 * the plan's local deletes, downloads and merged paths. Paths already written are remembered in a
 * store cache.
 */
#include "edits_during_sync.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <string>

#include "library_paths.h"
#include "scenario.h"

namespace memory_standin::settings {
namespace {

// Whether the plan would replace, remove or send that path.
bool touches(const Plan& plan, const std::string& path, const RemoteLibrary& remote) {
  if (std::ranges::find(plan.local_deletes, path) != plan.local_deletes.end()) return true;
  if (std::ranges::any_of(plan.downloads, [&](const auto& each) { return each.first == path; }))
    return true;
  auto kept = plan.merged.find(path);
  // A merged path counts only when the remote lacks its merged content, so the run would send it.
  return kept != plan.merged.end() && !remote.has_content(kept->second.sha256);
}

}  // namespace

void edit_as_the_user_meanwhile(Store& store, std::string_view library_id,
                                const std::filesystem::path& root, const Plan& plan,
                                const RemoteLibrary& remote) {
  json edits = live_knob(store.data_dir(), "editDuringSync");
  if (!edits.is_object()) return;
  auto& done = store.cache<std::set<std::string>>("settings.edits-during-sync");
  for (const auto& [path, text] : edits.items()) {
    // The newline joins library id and path, so the same path in two libraries keeps separate
    // entries in the shared cache.
    std::string key = std::string(library_id) + "\n" + path;
    // A path is marked done only once the plan touches it, so a listed path the plan leaves alone
    // is tried again on a later run.
    if (!text.is_string() || done.contains(key) || !touches(plan, path, remote)) continue;
    done.insert(key);
    auto target = inside_library(root, path);
    // Missing parent folders are created first, so the write also lands where the plan brings a
    // file into a new folder.
    std::filesystem::create_directories(target.parent_path());
    std::ofstream(target, std::ios::binary | std::ios::trunc) << text.get<std::string>();
  }
}

}  // namespace memory_standin::settings

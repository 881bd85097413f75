/*
 * Builds multi-computer sync fixtures. Each computer is a separate Volume with its own
 * SettingsService, named through a device environment entry, and all of them sync through a
 * connection to the `shared` folder on the first volume. The constructor's order matters: the
 * files are written, the library is created on the first computer and synced once so the shared
 * copy exists, the optional hook inspects that copy, and only then do other computers join by the
 * library's id. The sync helpers answer only the named library's record from a sync result.
 */
#include "two_computers.h"

namespace memory_standin::testing {

namespace fs = std::filesystem;

TwoComputers::TwoComputers(const std::map<std::string, std::string>& files,
                           const std::function<void(const fs::path& copy)>& before_joining) {
  // Test mode is enabled on both volumes before either service starts.
  for (const Volume* volume : {&first, &second}) enable_test_mode(*volume);
  one = std::make_unique<SettingsService>(
      first, std::vector<std::string>{"QUORL_MEMORY_STANDIN_DEVICE=书房"});
  two = std::make_unique<SettingsService>(
      second, std::vector<std::string>{"QUORL_MEMORY_STANDIN_DEVICE=笔记本"});
  shared = first.root() / "shared";
  here = first.root() / "synced";
  there = second.root() / "synced";
  for (const auto& [path, text] : files) first.write(here / path, text);
  json form = {{"name", "同步库"},
               {"category", "custom"},
               {"localPath", here.string()},
               {"profileId", connection_to(*one, shared, "test")},
               {"syncMode", "sync"}};
  // The new library's id is read from the last entry of the libraries list that `createLibrary`
  // answers.
  library = one->ok("createLibrary", json::array({form}))["libraries"].back()["id"];
  sync_here();
  if (before_joining) before_joining(copy());
  their_library = join(*two, there);
}

std::string TwoComputers::join(SettingsService& service, const fs::path& folder) const {
  fs::create_directories(folder);
  json form = {{"name", "同步库"},
               {"category", "custom"},
               {"localPath", folder.string()},
               {"profileId", connection_to(service, shared, "test")},
               {"syncMode", "sync"},
               {"cloudLibraryId", library}};
  return service.ok("createLibrary", json::array({form}))["libraries"].back()["id"];
}

ThreeComputers::ThreeComputers(const std::map<std::string, std::string>& files)
    : TwoComputers(files) {
  enable_test_mode(third);
  three = std::make_unique<SettingsService>(
      third, std::vector<std::string>{"QUORL_MEMORY_STANDIN_DEVICE=客厅"});
  elsewhere = third.root() / "synced";
  third_library = join(*three, elsewhere);
}

json ThreeComputers::sync_elsewhere() {
  return library_named(three->ok("sync", json::array({third_library})), third_library);
}

json TwoComputers::sync_here() {
  return library_named(one->ok("sync", json::array({library})), library);
}

json TwoComputers::sync_there() {
  return library_named(two->ok("sync", json::array({their_library})), their_library);
}

fs::path TwoComputers::copy() const {
  // The copy lives under a fixed backups folder inside `shared`, named by the first computer's
  // library id.
  return shared / "Cairn Backups" / library;
}

std::vector<std::vector<std::string>> TwoComputers::sets() const {
  std::vector<std::vector<std::string>> all;
  // Each entry under `sets` is a JSON file with a `files` array of objects carrying `path`.
  // Directory iteration order is unspecified, so the outer list has no fixed order.
  for (const auto& entry : fs::directory_iterator(copy() / "sets")) {
    std::vector<std::string> paths;
    for (const auto& file : json::parse(text_of(entry.path()))["files"])
      paths.push_back(file["path"]);
    all.push_back(paths);
  }
  return all;
}

}  // namespace memory_standin::testing

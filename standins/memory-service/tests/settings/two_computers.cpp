#include "two_computers.h"

namespace memory_standin::testing {

namespace fs = std::filesystem;

TwoComputers::TwoComputers(const std::map<std::string, std::string>& files,
                           const std::function<void(const fs::path& copy)>& before_joining) {
  for (const Volume* volume : {&first, &second}) enable_test_mode(*volume);
  one = std::make_unique<SettingsService>(
      first, std::vector<std::string>{"QUORL_MEMORY_STANDIN_DEVICE=书房"});
  two = std::make_unique<SettingsService>(
      second, std::vector<std::string>{"QUORL_MEMORY_STANDIN_DEVICE=笔记本"});
  shared = first.root() / "shared";
  here = first.root() / "synced";
  there = second.root() / "synced";
  for (const auto& [path, text] : files) first.write(here / path, text);
  fs::create_directories(there);
  json form = {{"name", "同步库"},
               {"category", "custom"},
               {"localPath", here.string()},
               {"profileId", connection_to(*one, shared, "test")},
               {"syncMode", "sync"}};
  library = one->ok("createLibrary", json::array({form}))["libraries"].back()["id"];
  sync_here();
  if (before_joining) before_joining(copy());
  form.update({{"localPath", there.string()},
               {"profileId", connection_to(*two, shared, "test")},
               {"cloudLibraryId", library}});
  their_library = two->ok("createLibrary", json::array({form}))["libraries"].back()["id"];
}

json TwoComputers::sync_here() {
  return library_named(one->ok("sync", json::array({library})), library);
}

json TwoComputers::sync_there() {
  return library_named(two->ok("sync", json::array({their_library})), their_library);
}

fs::path TwoComputers::copy() const {
  return shared / "Cairn Backups" / library;
}

std::vector<std::vector<std::string>> TwoComputers::sets() const {
  std::vector<std::vector<std::string>> all;
  for (const auto& entry : fs::directory_iterator(copy() / "sets")) {
    std::vector<std::string> paths;
    for (const auto& file : json::parse(text_of(entry.path()))["files"])
      paths.push_back(file["path"]);
    all.push_back(paths);
  }
  return all;
}

}  // namespace memory_standin::testing

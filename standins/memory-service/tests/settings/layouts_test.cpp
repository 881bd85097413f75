// The standard folders a library is given, held against the layout file the pages list them
// from: whatever the folder-management dialog shows is what initialising makes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "settings_service.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;

// Parses the layout file whose path is fixed at build time; a file that fails to parse throws and
// fails the test.
json page_layouts() {
  std::ifstream file(QUORL_STANDARD_LAYOUTS_FILE);
  return json::parse(file);
}

// Every folder below the root, hidden ones (the service's own) left out.
std::set<std::string> visible_folders(const fs::path& root) {
  std::set<std::string> folders;
  for (auto walk = fs::recursive_directory_iterator(root);
       walk != fs::recursive_directory_iterator(); ++walk) {
    // A dot-named entry is skipped and, when it is a folder, not descended into, so nothing under
    // the service's hidden folders is counted.
    if (walk->path().filename().string().starts_with('.')) {
      walk.disable_recursion_pending();
      continue;
    }
    // Relative generic form, so root/a/b becomes "a/b", matching the layout's folder strings.
    if (walk->is_directory())
      folders.insert(walk->path().lexically_relative(root).generic_string());
  }
  return folders;
}

TEST(MemoryStandinLayouts, InitialisingMakesTheFoldersThePagesList) {
  Volume volume;
  SettingsService service(volume);
  json layouts = page_layouts();
  ASSERT_TRUE(layouts.is_object());
  for (const auto& [category, layout] : layouts.items()) {
    SCOPED_TRACE(category);
    // Each category gets its own root so one layout's folders never count toward another's.
    fs::path root = volume.root() / ("lib-" + category);
    fs::create_directories(root);
    json created = service.ok("createLibrary", json::array({{{"name", category},
                                                             {"category", category},
                                                             {"localPath", root.string()},
                                                             {"syncMode", "local"}}}));
    std::string id = created["libraries"].back()["id"];
    std::set<std::string> listed;
    for (const auto& entry : layout["folders"]) listed.insert(entry["folder"].get<std::string>());

    Reply made = service.call("initializeLibrary", json::array({id}));
    // A layout listing no folders must be refused with this message, and its folders go unchecked.
    if (listed.empty()) {
      EXPECT_EQ(made.error, "自定义资料库没有标准目录。");
      continue;
    }
    ASSERT_TRUE(made) << made.error.value_or("");
    // Set equality: a folder missing or extra fails.
    EXPECT_EQ(visible_folders(root), listed);
    // The recorded layout version must equal the file's.
    EXPECT_EQ(made.result->at("libraries").back()["directoryLayoutVersion"], layout["version"]);
  }
}

}  // namespace
}  // namespace memory_standin::testing

/*
 * Checks private_web_storage against four layouts of an application-data folder that does not
 * exist yet: left absent along with its parents, made open to everyone with stored data inside,
 * its WebKit folder replaced by a directory symlink, or its WebKitCache replaced by a plain file.
 * Each case gets its own temporary root. A success must return data and cache paths under
 * app_data, leave mode 0700 on all three folders and keep any stored files. A refusal's error must
 * name the step that failed.
 */
#include "framework/shared/web_storage_folders.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>

#include "common/temporary_folder.h"

namespace quorl::fw {
namespace {

namespace fs = std::filesystem;

// lstat reports a symlink's own mode, not its target's. The result is masked to the permission
// bits 07777, and a path that cannot be read gives 0, which fails any 0700 check.
unsigned mode_of(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

struct Case {
  std::string name;
  // Prepares the application-data folder `app_data` (not yet present) before the call.
  std::function<void(const fs::path& app_data)> arrange;
  std::optional<std::string> refusal;  // nothing: made private
};

TEST(WebStorageFolders, ArePrivateToTheUserWhateverWasThereBefore) {
  const Case cases[] = {
      {"nothing yet, parents missing too", [](const fs::path&) {}, {}},
      {"open to everyone",
       [](const fs::path& app_data) {
         fs::create_directories(app_data / "WebKit" / "IndexedDB");
         fs::create_directories(app_data / "WebKitCache");
         for (const auto& folder : {app_data, app_data / "WebKit", app_data / "WebKitCache"})
           fs::permissions(folder, fs::perms::all);
         std::ofstream(app_data / "WebKit" / "IndexedDB" / "key") << "kept";
       },
       {}},
      {"the storage folder a link elsewhere",
       [](const fs::path& app_data) {
         fs::create_directories(app_data / "elsewhere");
         fs::create_directory_symlink(app_data / "elsewhere", app_data / "WebKit");
       },
       "open"},
      {"the cache folder a file",
       [](const fs::path& app_data) {
         fs::create_directories(app_data);
         std::ofstream(app_data / "WebKitCache") << "x";
       },
       "open"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::TemporaryFolder root{"quorl-web-storage"};
    const fs::path app_data = root.path() / "share" / "com.velun.quorl";
    c.arrange(app_data);
    auto folders = private_web_storage(app_data);
    if (c.refusal) {
      ASSERT_FALSE(folders);
      // The step name is matched between ': ' separators, so it must appear as a field of the
      // error and not merely as part of a longer word.
      EXPECT_NE(folders.error().find(": " + *c.refusal + ": "), std::string::npos)
          << folders.error();
      continue;
    }
    ASSERT_TRUE(folders) << folders.error();
    EXPECT_EQ(folders->data, app_data / "WebKit");
    EXPECT_EQ(folders->cache, app_data / "WebKitCache");
    for (const auto& folder : {app_data, folders->data, folders->cache})
      EXPECT_EQ(mode_of(folder), 0700u) << folder;
    if (fs::exists(app_data / "WebKit" / "IndexedDB")) {
      EXPECT_TRUE(fs::exists(app_data / "WebKit" / "IndexedDB" / "key"))
          << "what the storage held is kept";
    }
  }
}

}  // namespace
}  // namespace quorl::fw

/*
 * Checks how the folder helpers pick the application data, home, resource and executable folders,
 * feeding them a fake environment instead of the real one.
 */
#include "framework/shared/app_folders.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorl::fw {
namespace {

// Builds an EnvironmentLookup over a fixed map. It answers nullptr for unset names, as getenv
// does, and the lambda owns the map, so the returned pointers stay valid while the lookup lives.
EnvironmentLookup environment(std::map<std::string, std::string> values) {
  return [values = std::move(values)](const char* name) -> const char* {
    auto found = values.find(name);
    return found == values.end() ? nullptr : found->second.c_str();
  };
}

TEST(AppFoldersTest, ApplicationDataFollowsTheBaseDirectoryRules) {
  EXPECT_EQ(app_data_folder(environment({{"XDG_DATA_HOME", "/data"}, {"HOME", "/home/u"}}),
                            "com.velun.quorl"),
            "/data/com.velun.quorl");
  // A relative or empty XDG_DATA_HOME is ignored, and HOME/.local/share is used instead.
  EXPECT_EQ(app_data_folder(environment({{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}}),
                            "com.velun.quorl"),
            "/home/u/.local/share/com.velun.quorl");
  EXPECT_EQ(
      app_data_folder(environment({{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}), "com.velun.quorl"),
      "/home/u/.local/share/com.velun.quorl");
}

TEST(AppFoldersTest, HomeFallsBackToTheUserDatabase) {
  EXPECT_EQ(home_folder(environment({{"HOME", "/home/u"}})), "/home/u");
  // With no HOME the answer depends on the machine, so the test checks only that it is non-empty.
  EXPECT_FALSE(home_folder(environment({})).empty());
}

TEST(AppFoldersTest, ResourcesLieBesideTheExecutablesFolder) {
  EXPECT_EQ(resource_folder("/opt/Quorl.app/Contents/MacOS"), "/opt/Quorl.app/Contents/Resources");
  EXPECT_FALSE(executable_folder().empty());
  EXPECT_TRUE(executable_folder().is_absolute());
}

}  // namespace
}  // namespace quorl::fw

/*
 * Checks resolve_core_path. When an environment value is given it wins, even an empty one.
 * Otherwise bin/quorl under the folder is used if it leads to a regular file, and if not, quorl
 * directly in the folder is used without any check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/core_path.h"
#include "common/temporary_folder.h"

namespace quorl::app {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder as the executable's folder.
class CorePathTest : public ::testing::Test {
 protected:
  void write_file(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "#!/bin/sh\n";
  }
  test::TemporaryFolder folder_{"quorl-core-path"};
  const fs::path dir_ = folder_.path();
};

TEST_F(CorePathTest, EnvironmentValueWinsEvenWhenEmpty) {
  write_file(dir_ / "bin" / "quorl");
  // An empty value gives an empty path, even though bin/quorl exists.
  EXPECT_EQ(resolve_core_path(dir_, std::string()), fs::path());
  EXPECT_EQ(resolve_core_path(dir_, std::string("/opt/x")), fs::path("/opt/x"));
}

TEST_F(CorePathTest, BinQuorlIsUsedWhenItIsARegularFileThroughLinks) {
  write_file(dir_ / "real" / "quorl");
  fs::create_directories(dir_ / "bin");
  fs::create_symlink(dir_ / "real" / "quorl", dir_ / "bin" / "quorl");
  EXPECT_EQ(resolve_core_path(dir_, std::nullopt), dir_ / "bin" / "quorl");
}

TEST_F(CorePathTest, FallsBackToQuorlBesideTheExecutableUntested) {
  // A folder at bin/quorl, or a bin link to nothing, falls back to the unchecked path.
  fs::create_directories(dir_ / "bin" / "quorl");  // a folder, not a file
  EXPECT_EQ(resolve_core_path(dir_, std::nullopt), dir_ / "quorl");
  fs::create_directories(dir_ / "other");
  EXPECT_EQ(resolve_core_path(dir_ / "other", std::nullopt), dir_ / "other" / "quorl");
  fs::create_symlink(dir_ / "missing", dir_ / "other" / "bin");
  EXPECT_EQ(resolve_core_path(dir_ / "other", std::nullopt), dir_ / "other" / "quorl");
}

TEST(CorePath, AnUnknownExecutableFolderGivesRelativePaths) {
  // An empty folder gives a relative result instead of failing.
  EXPECT_EQ(resolve_core_path(fs::path(), std::nullopt).is_relative(), true);
}

}  // namespace
}  // namespace quorl::app

// Loading the control library: once per process, verified against its pinned digest, and a
// failed load kept for good.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <vector>

#include "control/native_call.h"
#include "control/system_setup.h"
#include "control_fixture.h"
#include "support/sha256.h"

namespace quorl::control::testing {
namespace {

// Fixture for NativeControl loaders that read the library file placed in frameworks_, which the
// cases overwrite or replace.
class ControlLibraryLoad : public ControlTest {
 protected:
  fs::path library() const { return frameworks_ / "libQuorlUnifiedControlClient.so"; }
  // A loader of this bundle that expects the digest of whatever lies there now.
  std::unique_ptr<NativeControl> loader_for_current_file() const {
    // Pinning the digest of the file as it now lies lets a case pass the integrity check, so it
    // fails only at loading or at looking up entries.
    return std::make_unique<NativeControl>(LibrarySource{
        .executable_dir = executable_dir_, .expected_sha256 = sha256::hex(read_file(library()))});
  }
};

// Eight threads call load at once; each must succeed, and load must then hand back one stored
// result.
TEST_F(ControlLibraryLoad, LoadsTheBundledLibraryOnceForAllCallers) {
  std::vector<std::future<bool>> loads;
  for (int i = 0; i < 8; ++i)
    loads.push_back(std::async(std::launch::async, [&] { return native_->load().has_value(); }));
  for (auto& load : loads) EXPECT_TRUE(load.get());
  const auto& library = native_->load();
  ASSERT_TRUE(library) << library.error();
  EXPECT_NE(library->call, nullptr);
  EXPECT_NE(library->free, nullptr);
  EXPECT_NE(library->prepare, nullptr);
  // Equal addresses show that load returns a reference to one cached result rather than loading
  // again per call.
  EXPECT_EQ(&native_->load(), &library);
}

TEST_F(ControlLibraryLoad, RefusesALibraryThatIsNotTheVerifiedOne) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    // Nothing: the digest of the file as arranged.
    std::optional<std::string> expected_sha256;
    std::string message;
  };
  const std::string pinned(pinned_library_sha256());
  const std::string unverified = "原生系统控制组件未通过完整性校验，请安装完整的 Mac 候选包。";
  // The first two cases fail the digest check: appended bytes under the pinned digest, and a pin
  // that differs from the file. The last two pin the current file, so they fail only when loading
  // or at the missing prepare entry.
  const Case cases[] = {
      {"a changed library", [&] { std::ofstream(library(), std::ios::app) << "tail"; }, pinned,
       unverified},
      {"a pin of another build", [] {}, std::string(64, '0'), unverified},
      {"not a library", [&] { write_file(library(), "not a shared object\n"); }, std::nullopt,
       "无法加载原生系统控制组件，请检查完整安装包。"},
      {"a library without the prepare entry",
       [&] { replace_file(QUORL_TEST_INCOMPLETE_LIBRARY, library()); }, std::nullopt,
       "原生系统控制组件接口不匹配。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh copy of the complete library, so one case's change does not
    // carry into the next.
    replace_file(QUORL_TEST_CONTROL_LIBRARY, library());
    c.arrange();
    auto loader =
        c.expected_sha256
            ? std::make_unique<NativeControl>(LibrarySource{.executable_dir = executable_dir_,
                                                            .expected_sha256 = *c.expected_sha256})
            : loader_for_current_file();
    // A new loader per case, since a failed load is kept for good and would otherwise repeat the
    // first case's error.
    const auto& loaded = loader->load();
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error(), c.message);
  }
}

// after_check runs between the digest check and the load, which is the window a path swap would
// exploit.
TEST_F(ControlLibraryLoad, LoadsTheFileItCheckedEvenWhenThePathIsSwappedInBetween) {
  NativeControl loader(LibrarySource{
      .executable_dir = executable_dir_,
      .expected_sha256 = std::string(pinned_library_sha256()),
      .after_check =
          [&] {
            // Another library takes the path's place between the check and the load.
            const fs::path swapped = frameworks_ / "swapped.so";
            replace_file(QUORL_TEST_INCOMPLETE_LIBRARY, swapped);
            // The incomplete library is written under another name and then renamed over the
            // checked path, so the path changes in one step.
            fs::rename(swapped, library());
          },
  });
  const auto& loaded = loader.load();
  ASSERT_TRUE(loaded) << loaded.error();
  // A non-null prepare entry shows the loader used the file it verified, not the one now at the
  // path.
  EXPECT_NE(loaded->prepare, nullptr) << "the library without the prepare entry was loaded";
}

TEST_F(ControlLibraryLoad, RefusesALibraryReachedThroughASymbolicLink) {
  fs::path real = folder_.path() / "elsewhere";
  fs::rename(frameworks_, real);
  // frameworks_ becomes a link to the moved directory, so the library is reachable only through a
  // symbolic link.
  fs::create_directory_symlink(real, frameworks_);
  const auto& loaded = native_->load();
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error(), "原生控制组件不能经符号链接载入。");
}

TEST_F(ControlLibraryLoad, AFailedLoadIsNeverRetried) {
  // With the file gone, the first call records the missing-library failure.
  fs::remove(library());
  const std::string missing = "安装包缺少原生系统控制组件，请安装完整的 Mac 候选包。";
  auto call = native_call(*native_, {{"operation", "heartbeat"}});
  ASSERT_FALSE(call);
  EXPECT_EQ(call.error(), missing);

  // Restoring the library does not help: the loader keeps its first failure.
  replace_file(QUORL_TEST_CONTROL_LIBRARY, library());
  call = native_call(*native_, {{"operation", "heartbeat"}});
  ASSERT_FALSE(call);
  EXPECT_EQ(call.error(), missing);
  // setup goes through the same loader and gets the same kept error.
  auto prepared = setup(*native_);
  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), missing);
  // No request ever reached the host across all three calls.
  EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace quorl::control::testing

#include "core/folder_commands.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>

#include <gtest/gtest.h>

#include "core/revocation_notice.h"
#include "framework/headless/headless_app.h"
#include "support/unique_fd.h"
#include "test_workspace.h"

namespace quorl::core {
namespace {

namespace fs = std::filesystem;

// A folder opener that hands its arguments, one per line, to a FIFO the test reads.
class RecordingOpener {
 public:
  RecordingOpener() {
    fs::path script = dir_.path() / "opener";
    std::ofstream(script)
        << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/opened\"\n";
    fs::permissions(script, fs::perms::owner_all);
    EXPECT_EQ(::mkfifo((dir_.path() / "opened").c_str(), 0600), 0);
    opener_.program = script;
  }
  const FolderOpener& opener() const { return opener_; }
  // What the opener wrote, once it has closed the FIFO; empty when it wrote nothing within a
  // minute. Only call it after a successful open.
  std::string received() const {
    UniqueFd fifo(::open((dir_.path() / "opened").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (fifo && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{.fd = fifo.get(), .events = POLLIN, .revents = 0};
      (void)::poll(&ready, 1, 100);
      char buffer[4096];
      ssize_t got = ::read(fifo.get(), buffer, sizeof buffer);
      if (got > 0) text.append(buffer, static_cast<size_t>(got));
      // The end of the FIFO counts once the opener has written: before that, none has come.
      if (got == 0 && !text.empty()) break;
    }
    return text;
  }

 private:
  test::TemporaryFolder dir_;
  FolderOpener opener_;
};

TEST(FolderCommands, OpensFoldersAndLinksToFolders) {
  test::TemporaryFolder dir;
  fs::create_directory(dir.path() / "profile");
  fs::create_directory_symlink(dir.path() / "profile", dir.path() / "link");
  RecordingOpener opener;

  ASSERT_TRUE(open_folder((dir.path() / "link").string(), opener.opener()));
  EXPECT_EQ(opener.received(), "1\n" + (dir.path() / "link").string() + "\n");
}

TEST(FolderCommands, RefusesWhatIsNoFolder) {
  test::TemporaryFolder dir;
  std::ofstream(dir.path() / "file") << "x";
  fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");
  // The opener is never started for these; a missing program would otherwise fail differently.
  FolderOpener unused{.program = dir.path() / "no-opener"};
  for (const char* name : {"file", "missing", "dangling"}) {
    EXPECT_EQ(open_folder((dir.path() / name).string(), unused), fail(std::string(kFolderMissing)))
        << name;
  }
  EXPECT_EQ(open_folder("", unused), fail(std::string(kFolderMissing)));
  EXPECT_EQ(prepare_folder("", unused), fail(std::string(kFolderMissing)));

  // The system would read these paths only up to the NUL, which names another folder.
  const std::string nul("\0", 1);
  EXPECT_EQ(open_folder(dir.path().string() + nul + "x", unused),
            fail(std::string(kFolderMissing)));
  EXPECT_EQ(prepare_folder((dir.path() / "made").string() + nul + "/x", unused),
            fail("无法创建目录：" + std::make_error_code(std::errc::invalid_argument).message()));
  EXPECT_FALSE(fs::exists(dir.path() / "made"));
}

TEST(FolderCommands, PrepareCreatesMissingParentsThenOpens) {
  test::TemporaryFolder dir;
  fs::path deep = dir.path() / "a" / "b" / "c";
  RecordingOpener opener;
  ASSERT_TRUE(prepare_folder(deep.string(), opener.opener()));
  EXPECT_EQ(opener.received(), "1\n" + deep.string() + "\n");
  EXPECT_TRUE(fs::is_directory(deep));

  // An existing folder is shown again; nothing is created.
  RecordingOpener again;
  ASSERT_TRUE(prepare_folder(deep.string(), again.opener()));
  EXPECT_EQ(again.received(), "1\n" + deep.string() + "\n");
}

TEST(FolderCommands, ReportsWhatCannotBeDone) {
  test::TemporaryFolder dir;
  std::ofstream(dir.path() / "file") << "x";
  FolderOpener missing_program{.program = dir.path() / "no-opener"};

  auto blocked = prepare_folder((dir.path() / "file" / "sub").string(), missing_program);
  ASSERT_FALSE(blocked);
  EXPECT_TRUE(blocked.error().starts_with("无法创建目录：")) << blocked.error();

  EXPECT_EQ(open_folder(dir.path().string(), missing_program),
            fail(std::string("无法打开目录：") + std::strerror(ENOENT)));
}

TEST(FolderCommands, RelativePathIsNeverReadAsAnOption) {
  test::TemporaryFolder dir;
  fs::create_directory(dir.path() / "-x");
  fs::create_directory(dir.path() / "https:");
  fs::create_directory(dir.path() / "https:" / "host");
  auto previous = fs::current_path();
  fs::current_path(dir.path());

  RecordingOpener dash, colon;
  auto dash_opened = open_folder("-x", dash.opener());
  auto colon_opened = open_folder("https://host", colon.opener());
  fs::current_path(previous);

  ASSERT_TRUE(dash_opened);
  EXPECT_EQ(dash.received(), "1\n" + (dir.path() / "-x").string() + "\n");
  ASSERT_TRUE(colon_opened);
  EXPECT_EQ(colon.received(), "1\n" + (dir.path() / "https://host").string() + "\n");
}

TEST(RevocationNotice, IsReportedOnce) {
  test::TemporaryFolder dir;
  fw::HeadlessApp app({.app_data_dir = dir.path()});
  EXPECT_FALSE(vault_has_notice(app));

  std::ofstream(dir.path() / "pending-device-revocation") << "binding";
  EXPECT_TRUE(vault_has_notice(app));
  EXPECT_FALSE(vault_has_notice(app));
  EXPECT_FALSE(fs::exists(dir.path() / "pending-device-revocation"));

  // A folder under that name is no notice and stays.
  fs::create_directory(dir.path() / "pending-device-revocation");
  EXPECT_FALSE(vault_has_notice(app));
  EXPECT_TRUE(fs::is_directory(dir.path() / "pending-device-revocation"));

  fw::HeadlessApp nowhere(fw::HeadlessApp::Options{});
  EXPECT_FALSE(vault_has_notice(nowhere));
}

}  // namespace
}  // namespace quorl::core

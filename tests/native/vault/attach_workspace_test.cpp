/*
 * Exercises opening an account's encrypted workspace image. Smaller cases cover the password byte
 * rule, the image name derived with SHA-256 from service and account, and reading the tool's
 * property-list status report. The WorkspaceTest cases run whole opens through the fixture's
 * attach. The fixture logs every disk-image tool run, read back with tool_runs and runs_of, and
 * set_tool_control can make the tool fail, change its status output or wait at a gate file. A good
 * open creates the image under a hidden name, renames it, attaches it and checks the status
 * report.
 */
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "common/eventually.h"
#include "support/sha256.h"
#include "support/workspace_fixture.h"
#include "vault/disk_image_tool.h"
#include "vault/image_status.h"
#include "vault/private_dir.h"
#include "vault/workspace_messages.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

namespace fs = std::filesystem;
using vault_test::kPassword;
using vault_test::runs_of;
using vault_test::set_tool_control;
using vault_test::tool_runs;
using vault_test::WorkspaceTest;
using volume::device_of;
using volume::kNoWorkspace;

// Uses lstat so a symbolic link reports its own mode, and keeps the permission, set-id and sticky
// bits (07777); if lstat fails the check fails and the zeroed status yields 0.
mode_t mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

// Turns a result into one comparable string, so an unexpected success shows plainly as "(success)"
// in a failed EXPECT_EQ.
std::string error_of(const Result<AttachedVolume>& result) {
  return result ? "(success)" : result.error();
}

TEST(PasswordRule, CountsBytesAndRefusesNul) {
  struct Case {
    std::string password;
    bool accepted;
  };
  // Length counts bytes, 8 to 1024 inclusive: "密码密" is three 3-byte characters, 9 bytes, and
  // passes, while "密码" is 6 bytes and fails. A NUL byte fails even at a legal length.
  const Case kCases[] = {
      {std::string(8, 'a'), true},           {std::string(1024, 'a'), true},
      {std::string(7, 'a'), false},          {std::string(1025, 'a'), false},
      {"密码密", true /* 9 bytes */},        {"密码", false /* 6 bytes */},
      {std::string("abcd\0efgh", 9), false}, {"", false},
  };
  for (const auto& c : kCases) {
    auto checked = check_password_rule(c.password);
    EXPECT_EQ(checked.has_value(), c.accepted) << c.password.size() << " bytes";
    if (!checked) {
      // Every refusal carries the one kPasswordRule message, whatever its cause.
      EXPECT_EQ(checked.error(), kPasswordRule);
    }
  }
}

TEST(ImageName, DependsOnServiceAndAccount) {
  // The name is the hex SHA-256 of the service URL and the account joined by a newline, so
  // changing either one changes it.
  auto name = image_name("https://a.example", "sub");
  EXPECT_EQ(name, sha256::hex("https://a.example\nsub"));
  EXPECT_TRUE(looks_like_image_name(name));
  EXPECT_NE(name, image_name("https://b.example", "sub"));
  EXPECT_NE(name, image_name("https://a.example", "sub2"));
  // A name must be exactly 64 hexadecimal digits: 63 is too short, upper case passes and a 'g'
  // fails.
  EXPECT_FALSE(looks_like_image_name(name.substr(1)));
  EXPECT_TRUE(looks_like_image_name(std::string(64, 'F')));
  EXPECT_FALSE(looks_like_image_name(std::string(63, 'a') + "g"));
}

TEST(StatusReport, FindsOnlyAnEncryptedImageMountedAtTheFolder) {
  // Builds a report whose images array holds one dict per image, with its path, encryption flag
  // and mount points under system-entities.
  auto report = [](std::string images) {
    return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>images</key><array>" + images +
           "</array></dict></plist>";
  };
  auto image = [](std::string path, std::string encrypted, std::string mount) {
    return "<dict><key>image-path</key><string>" + path + "</string><key>image-encrypted</key><" +
           encrypted + "/><key>system-entities</key><array><dict><key>mount-point</key><string>" +
           mount + "</string></dict></array></dict>";
  };
  struct Case {
    std::string text;
    std::optional<Attached> answer;  // nothing: the report is refused
  };
  // Yes needs the path, the encryption flag and a mount point all to match, and stray entries or
  // other images are skipped. A well-formed report without a match is No. A report whose top level
  // is not a dict, whose images is not an array, or that is not a property list is refused with
  // kNoWorkspace.
  const Case kCases[] = {
      {report(image("/i", "true", "/m")), Attached::Yes},
      {report("<string>odd</string>" + image("/other", "true", "/m") + image("/i", "true", "/m")),
       Attached::Yes},
      {report(image("/i", "false", "/m")), Attached::No},
      {report(image("/i", "true", "/m2")), Attached::No},
      {report(image("/i2", "true", "/m")), Attached::No},
      {report(""), Attached::No},
      {report("<dict><key>image-path</key><string>/i</string><key>image-encrypted</key><true/>"
              "<key>system-entities</key><array/></dict>"),
       Attached::No},
      {"<plist><array/></plist>", std::nullopt},
      {"<plist><dict><key>images</key><dict/></dict></plist>", std::nullopt},
      {"not a property list", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : kCases) {
    auto answer = image_listed_at(c.text, "/i", "/m");
    if (c.answer) {
      ASSERT_TRUE(answer) << c.text;
      EXPECT_EQ(*answer, *c.answer) << c.text;
    } else {
      ASSERT_FALSE(answer) << c.text;
      EXPECT_EQ(answer.error(), kNoWorkspace);
    }
  }
}

TEST_F(WorkspaceTest, FirstOpenCreatesThenAttachesAndLaysOutTheVolume) {
  auto volume = attach();
  ASSERT_TRUE(volume) << volume.error();
  auto name = name_of("user-1");
  EXPECT_EQ(volume->mount_folder, paths().mount_folder(name));
  EXPECT_TRUE(vault_test::is_mounted_at(volume->mount_folder));
  EXPECT_EQ(volume->device, device_of(volume->mount_folder));
  // A device other than the home folder's shows that the volume is a separately mounted file
  // system.
  EXPECT_NE(volume->device, device_of(home()));

  // The images, volumes and mount-parent folders and the mount folder itself are each mode 0700.
  for (const auto& folder :
       {paths().images, paths().volumes, paths().mount_parent, volume->mount_folder})
    EXPECT_EQ(mode_of(folder), 0700u) << folder;
  // Inside the mounted volume the open lays out these five folders, each also 0700.
  for (const char* inner : {"Workspace", "Memory", "Projects", "Clients", "Backups"})
    EXPECT_EQ(mode_of(volume->mount_folder / inner), 0700u) << inner;

  // Created under a hidden temporary name, then moved to the account's name.
  auto runs = tool_runs();
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0][0], "create");
  auto temporary = fs::path(runs[0].back()).filename().string();
  EXPECT_TRUE(temporary.starts_with(".") && temporary.ends_with(".sparsebundle")) << temporary;
  // The temporary name is a dot, 36 characters and the 13-character ".sparsebundle" suffix, 50
  // characters in all.
  EXPECT_EQ(temporary.size(), 1 + 36 + 13u);
  EXPECT_EQ(runs[1][0], "attach");
  // The attach names the image by its final path, so the rename came first.
  EXPECT_EQ(runs[1].back(), paths().image(name).string());
  std::vector<std::string> images;
  for (const auto& entry : fs::directory_iterator(paths().images))
    images.push_back(entry.path().filename());
  // Only the renamed image is left; the temporary one is gone.
  EXPECT_EQ(images, std::vector<std::string>{name + ".sparsebundle"});

  // The next open of the same account attaches the same image again without creating one.
  vault_test::write_file(volume->mount_folder / "Workspace" / "kept", "data");
  ASSERT_TRUE(detach_volume(volume->mount_folder));
  // Clearing the log makes runs_of count only the second open's runs.
  vault_test::clear_tool_log();
  auto again = attach();
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(runs_of("create"), 0u);
  EXPECT_EQ(vault_test::read_file(again->mount_folder / "Workspace" / "kept"), "data");
}

TEST_F(WorkspaceTest, PunctuationInTheUsersFoldersDoesNotHideTheImage) {
  // The status report must name the image by its real path, whatever characters it holds.
  auto odd = sandbox_.path() / "Ann, B. 100% é";
  fs::create_directories(odd / "home");
  fw::HeadlessApp app(
      {.app_data_dir = odd / "data,x" / "com.velun.quorl", .home_dir = odd / "home"});
  auto volume = attach_workspace(app, kPassword, "user-1");
  ASSERT_TRUE(volume) << volume.error();
  EXPECT_TRUE(vault_test::is_mounted_at(volume->mount_folder));
  EXPECT_TRUE(detach_volume(volume->mount_folder));
}

TEST_F(WorkspaceTest, AnotherAccountGetsAnotherImage) {
  auto first = attach(kPassword, "user-1");
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(detach_volume(first->mount_folder));
  auto second = attach("another password", "user-2");
  ASSERT_TRUE(second) << second.error();
  // Each account has its own image name, so each gets its own mount folder and its own create run.
  EXPECT_NE(first->mount_folder, second->mount_folder);
  EXPECT_EQ(runs_of("create"), 2u);
}

TEST_F(WorkspaceTest, PasswordsOfEdgeLengthsOpenOnlyWithEveryByte) {
  std::string longest(1024, 'x');
  // Newlines inside the password and at its very end must reach the tool unchanged for the same
  // password to open the image again.
  longest[100] = '\n';
  longest[1023] = '\n';
  auto volume = attach(longest);
  ASSERT_TRUE(volume) << volume.error();
  ASSERT_TRUE(detach_volume(volume->mount_folder));
  // Changing only the 1024th byte is enough for the image to refuse it.
  EXPECT_EQ(error_of(attach(longest.substr(0, 1023) + "y")), kCannotOpenImage);
  // The failed attempt leaves the image usable with the right password.
  EXPECT_TRUE(attach(longest));
}

TEST_F(WorkspaceTest, PasswordRuleComesBeforeAnyFolderOrTool) {
  // "short77" is 7 bytes, one under the minimum.
  EXPECT_EQ(error_of(attach("short77")), kPasswordRule);
  EXPECT_EQ(error_of(attach(std::string(1025, 'a'))), kPasswordRule);
  EXPECT_EQ(error_of(attach(std::string("eight\0bytes", 11))), kPasswordRule);
  // A refused password leaves no app data folder and no tool run behind.
  EXPECT_FALSE(fs::exists(app_data()));
  EXPECT_TRUE(tool_runs().empty());
}

TEST_F(WorkspaceTest, WrongPasswordAttachesNothingAndKeepsTheImage) {
  auto volume = attach();
  ASSERT_TRUE(volume) << volume.error();
  ASSERT_TRUE(detach_volume(volume->mount_folder));
  EXPECT_EQ(error_of(attach("not the password")), kCannotOpenImage);
  EXPECT_FALSE(vault_test::is_mounted_at(volume->mount_folder));
  // The image is a directory, and the wrong password does not remove it.
  EXPECT_TRUE(fs::is_directory(paths().image(name_of("user-1"))));
}

TEST_F(WorkspaceTest, FailedCreateLeavesNoImage) {
  set_tool_control(R"({"fail":["create"]})");
  EXPECT_EQ(error_of(attach()), kCannotOpenImage);
  // A failed create leaves the images folder empty, the hidden temporary image included, and no
  // attach follows.
  EXPECT_TRUE(fs::is_empty(paths().images));
  EXPECT_EQ(runs_of("attach"), 0u);
}

TEST_F(WorkspaceTest, StaleVolumesOfThisClientAreDetachedFirst) {
  // Volumes left mounted by a client that ended without closing: another account's (detached
  // by this open) and, after it, this account's own.
  auto other = attach("other password", "user-2");
  ASSERT_TRUE(other) << other.error();
  auto own = attach();
  ASSERT_TRUE(own) << own.error();
  // The first open left user-2 mounted, and opening user-1 detached exactly that one volume.
  EXPECT_EQ(runs_of("detach"), 1u);
  EXPECT_FALSE(vault_test::is_mounted_at(other->mount_folder));

  // Both left mounted at once: the other account's attached again from outside the client.
  ASSERT_EQ(vault_test::run_tool(
                {"attach", "-quiet", "-nobrowse", "-noautoopen", "-owners", "on", "-mountpoint",
                 other->mount_folder, "-stdinpass", paths().image(name_of("user-2"))},
                std::string("other password") + std::string(1, '\0')),
            0);
  vault_test::clear_tool_log();
  auto volume = attach();
  ASSERT_TRUE(volume) << volume.error();
  // With user-1 and user-2 both mounted, this open detaches both (two detach runs) and then mounts
  // user-1 again.
  EXPECT_EQ(runs_of("detach"), 2u);
  EXPECT_FALSE(vault_test::is_mounted_at(other->mount_folder));
  EXPECT_TRUE(vault_test::is_mounted_at(volume->mount_folder));
}

TEST_F(WorkspaceTest, StaleVolumeStillInUseStopsTheOpen) {
  auto volume = attach();
  ASSERT_TRUE(volume) << volume.error();
  vault_test::write_file(volume->mount_folder / "open", "");
  FILE* held = std::fopen((volume->mount_folder / "open").c_str(), "r");
  ASSERT_TRUE(held);
  // A file held open in the stale volume keeps it from detaching, so the open stops with
  // kVolumeInUse.
  EXPECT_EQ(error_of(attach()), kVolumeInUse);
  std::fclose(held);
  EXPECT_TRUE(attach());
}

TEST_F(WorkspaceTest, DeadVolumeOfThisClientIsDetachedButADeadForeignOneStopsTheOpen) {
  // The client and the volume's file-system process both killed: the folder stays mounted and
  // answers every look at it with an error, until it is detached.
  auto volume = attach();
  ASSERT_TRUE(volume) << volume.error();
  ASSERT_TRUE(vault_test::kill_file_system_of(volume->mount_folder));
  vault_test::clear_tool_log();
  auto again = attach();
  ASSERT_TRUE(again) << again.error();
  // The dead volume was detached once, and its replacement answers the device lookup.
  EXPECT_EQ(runs_of("detach"), 1u);
  EXPECT_EQ(again->device, device_of(again->mount_folder)) << "the new volume answers";
  ASSERT_TRUE(detach_volume(again->mount_folder));

  // Dead, but not this client's: left alone, and the open refused as before.
  auto disguised = paths().mount_parent / std::string(64, 'a');
  // The 64-character name looks like an image name, but the image mounted there is outside this
  // client's images folder.
  mount_with_tool(sandbox_.path() / "elsewhere", disguised);
  ASSERT_TRUE(vault_test::kill_file_system_of(disguised));
  vault_test::clear_tool_log();
  // This dead mount is not detached, and the open fails with kNoWorkspace.
  EXPECT_EQ(error_of(attach()), kNoWorkspace);
  EXPECT_EQ(runs_of("detach"), 0u);
  EXPECT_TRUE(vault_test::is_mounted_at(disguised));
}

TEST_F(WorkspaceTest, AttachThatDiesAfterItsMountLeavesNothingMounted) {
  struct Case {
    const char* what;
    bool file_system_too;
  };
  const Case kCases[] = {{"the tool killed", false},
                         {"the tool and the file-system process killed", true}};
  auto mount_folder = paths().mount_folder(name_of("user-1"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The tool stops once it has mounted the volume, before it answers.
    auto gate = sandbox_.path() / (std::string("gate ") + c.what);
    set_tool_control(nlohmann::json{{"hold_after", {{"attach", gate.string()}}}}.dump());
    vault_test::clear_tool_log();
    // The open runs on another thread so the test can act while the tool waits at its gate.
    auto opening = std::async(std::launch::async, [&] { return attach(); });
    // On every way out the gate opens before the open is waited for, so a failed step cannot
    // leave the test waiting on a tool that waits at its gate.
    struct OpenAtEnd {
      fs::path gate;
      // Declared after opening, so it is destroyed first: the gate file is written before the
      // future's destructor blocks on the async open.
      ~OpenAtEnd() { vault_test::write_file(gate, ""); }
    } open_at_end{gate};
    // Mounted, and the tool's own helper has ended: the tool waits at its gate.
    ASSERT_TRUE(test::eventually([&] {
      return vault_test::is_mounted_at(mount_folder) &&
             vault_test::file_system_process_of(mount_folder) > 0;
    }));
    if (c.file_system_too) {
      ASSERT_TRUE(vault_test::kill_file_system_of(mount_folder));
    }
    auto tool = vault_test::pids_of("attach");
    // Exactly one attach run is alive; SIGKILL ends it before it can answer or clean up.
    ASSERT_EQ(tool.size(), 1u);
    ASSERT_EQ(::kill(tool[0], SIGKILL), 0);
    vault_test::write_file(gate, "");

    // The open reports kCannotOpenImage, leaves nothing mounted under the sandbox, and ran one
    // detach of its own.
    EXPECT_EQ(error_of(opening.get()), kCannotOpenImage);
    EXPECT_TRUE(vault_test::mounts_under(sandbox_.path()).empty());
    EXPECT_EQ(runs_of("detach"), 1u);
    vault_test::detach_mounts_under(mount_folder);
  }
}

TEST_F(WorkspaceTest, ForeignMountsInTheMountParentAreRefused) {
  make_mount_parent();
  // A 64-digit name, but the image there is not this client's image of that name.
  auto disguised = paths().mount_parent / std::string(64, 'a');
  mount_with_tool(sandbox_.path() / "elsewhere", disguised);
  // A name of image form is still refused with kForeignMount when the image mounted there is not
  // this client's.
  EXPECT_EQ(error_of(attach()), kForeignMount);
  vault_test::detach_mounts_under(disguised);
  fs::remove(disguised);

  mount_with_tool(sandbox_.path() / "elsewhere2", paths().mount_parent / "usb");
  EXPECT_EQ(error_of(attach()), kForeignMount);
  // The open ran no detach, and the "usb" mount is left in place.
  EXPECT_EQ(runs_of("detach"), 0u);
  EXPECT_TRUE(vault_test::is_mounted_at(paths().mount_parent / "usb"));
}

TEST_F(WorkspaceTest, ForbiddenLayoutsAreRefusedAndLeftAlone) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    std::string_view message;
  };
  auto mount_folder = [&] { return paths().mount_folder(name_of("user-1")); };
  auto image = [&] { return paths().image(name_of("user-1")); };
  const Case kCases[] = {
      {"stray file in the mount parent",
       [&] { vault_test::write_file(paths().mount_parent / "stray", ""); }, kInvalidMountEntry},
      {"files in the mount folder",
       [&] {
         // Copies the mount parent's attributes, and chmod then makes the folder 0700, so only its
         // contents are at fault.
         fs::create_directory(mount_folder(), paths().mount_parent);
         ::chmod(mount_folder().c_str(), 0700);
         vault_test::write_file(mount_folder() / "left", "");
       },
       kMountFolderNotEmpty},
      {"regular file as the image",
       [&] {
         fs::create_directories(paths().images);
         ::chmod(paths().images.c_str(), 0700);
         vault_test::write_file(image(), "");
       },
       kInvalidImage},
      {"symbolic link as the image",
       [&] {
         fs::create_directories(paths().images);
         ::chmod(paths().images.c_str(), 0700);
         fs::create_directory(sandbox_.path() / "real");
         // A link to a real private directory is still refused as the image.
         fs::create_directory_symlink(sandbox_.path() / "real", image());
       },
       kInvalidImage},
      {"group-readable volumes folder", [&] { ::chmod(paths().volumes.c_str(), 0755); },
       kFolderPermissions},
  };
  // Each case starts from no app data, no volumes folder and a fresh mount parent, then builds one
  // forbidden layout that is refused before any attach run.
  for (const auto& c : kCases) {
    fs::remove_all(app_data());
    fs::remove_all(paths().volumes);
    make_mount_parent();
    c.arrange();
    EXPECT_EQ(error_of(attach()), c.message) << c.what;
    EXPECT_EQ(runs_of("attach"), 0u) << c.what;
  }
  // The last case's 0755 survives, so a refused folder is left as found.
  EXPECT_EQ(mode_of(paths().volumes), 0755u) << "an unsafe folder is not repaired";
}

TEST_F(WorkspaceTest, UnconfirmedMountIsDetachedAgain) {
  struct Case {
    std::string control;
    std::string_view message;
  };
  // An unencrypted or empty report gives kMountNotConfirmed, a report without images or one that
  // cannot be read gives kNoWorkspace, and a failing status run gives kStatusFailed; in every case
  // the mount is undone.
  const Case kCases[] = {
      {R"({"info":"unencrypted"})", kMountNotConfirmed},
      {R"({"info":"empty-images"})", kMountNotConfirmed},
      {R"({"info":"no-images"})", kNoWorkspace},
      {R"({"info":"garbage"})", kNoWorkspace},
      {R"({"fail":["info"]})", kStatusFailed},
  };
  for (const auto& c : kCases) {
    set_tool_control(c.control);
    EXPECT_EQ(error_of(attach()), c.message) << c.control;
    EXPECT_TRUE(vault_test::mounts_under(sandbox_.path()).empty()) << c.control;
  }
  set_tool_control(R"({"info":"binary"})");
  // The "binary" status output still confirms the mount.
  EXPECT_TRUE(attach());
}

TEST_F(WorkspaceTest, UnconfirmedMountThatCannotBeDetachedGivesTheDetachMessage) {
  set_tool_control(R"({"info":"unencrypted","fail":["detach"]})");
  // When the unconfirmed mount cannot be detached, kVolumeInUse replaces the confirmation error
  // and the volume stays mounted.
  EXPECT_EQ(error_of(attach()), kVolumeInUse);
  EXPECT_TRUE(vault_test::is_mounted_at(paths().mount_folder(name_of("user-1"))));
}

TEST_F(WorkspaceTest, PrivateFolderRules) {
  auto base = sandbox_.path();
  fs::create_directory(base / "open");
  ::chmod((base / "open").c_str(), 0750);
  fs::create_directory(base / "target");
  ::chmod((base / "target").c_str(), 0700);
  fs::create_directory_symlink(base / "target", base / "link");
  vault_test::write_file(base / "file", "");

  // A missing folder is created 0700. An existing one must already be a private directory, so a
  // 0750 folder, a symlink even to a 0700 directory and a regular file each give
  // kFolderPermissions. A missing parent is not created, which gives kCannotCreateFolder.
  EXPECT_TRUE(ensure_private_dir(base / "new"));
  EXPECT_EQ(mode_of(base / "new"), 0700u);
  EXPECT_EQ(ensure_private_dir(base / "open").error(), kFolderPermissions);
  EXPECT_EQ(ensure_private_dir(base / "link").error(), kFolderPermissions);
  EXPECT_EQ(ensure_private_dir(base / "file").error(), kFolderPermissions);
  EXPECT_EQ(ensure_private_dir(base / "missing" / "child").error(), kCannotCreateFolder);
}

}  // namespace
}  // namespace quorl::vault

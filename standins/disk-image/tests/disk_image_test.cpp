/*
 * Tests the disk-image tool in two ways. Unit tests cover command-line parsing, mount-table
 * decoding, source naming, status reports, control-file knobs and password reading. End-to-end
 * tests in the Tool fixture spawn the built tool with its control file and log inside a
 * MountSandbox, and create, attach, report on and detach real volumes. Within each test the steps
 * run in order, and each step relies on the state that the earlier ones left.
 */
#include <plist/plist.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "command_line.h"
#include "image_source.h"
#include "knobs.h"
#include "mount_table.h"
#include "password.h"
#include "status_report.h"
#include "support/mount_sandbox.h"
#include "support/process.h"

namespace quorl::disk_image {
namespace {

namespace fs = std::filesystem;
using vault_test::MountSandbox;

// Lets each test pass a braced list of literals straight to parse_command_line.
std::optional<Command> parse(std::vector<std::string_view> words) {
  return parse_command_line(words);
}

// Each accepted form is the exact word sequence the client sends; the cases in
// RefusesEverythingElse show that changing one value or dropping one word is enough to be refused.
TEST(CommandLine, AcceptsExactlyTheFourForms) {
  auto create = parse({"create", "-quiet", "-size", "64g", "-fs", "APFS", "-volname", "Quorl",
                       "-type", "SPARSEBUNDLE", "-encryption", "AES-256", "-stdinpass", "/a/b"});
  ASSERT_TRUE(create);
  EXPECT_EQ(std::get<CreateImage>(*create).image, "/a/b");

  auto attach = parse({"attach", "-quiet", "-nobrowse", "-noautoopen", "-owners", "on",
                       "-mountpoint", "/m", "-stdinpass", "/i"});
  ASSERT_TRUE(attach);
  EXPECT_EQ(std::get<AttachImage>(*attach).mount_folder, "/m");
  EXPECT_EQ(std::get<AttachImage>(*attach).image, "/i");

  EXPECT_TRUE(parse({"info", "-plist"}));
  auto detach = parse({"detach", "-quiet", "/m"});
  ASSERT_TRUE(detach);
  EXPECT_EQ(std::get<DetachVolume>(*detach).mount_folder, "/m");
}

// Each case differs from an accepted form by a single change: no words, a missing or extra word,
// another flag or value (-xml, -force, -owners off, -size 1g), an empty path or a missing
// -stdinpass or image.
TEST(CommandLine, RefusesEverythingElse) {
  const std::vector<std::vector<std::string_view>> kRefused = {
      {},
      {"info"},
      {"info", "-plist", "extra"},
      {"info", "-xml"},
      {"detach", "/m"},
      {"detach", "-quiet", ""},
      {"detach", "-force", "/m"},
      {"attach", "-quiet", "-nobrowse", "-noautoopen", "-owners", "off", "-mountpoint", "/m",
       "-stdinpass", "/i"},
      {"attach", "-quiet", "-nobrowse", "-noautoopen", "-owners", "on", "-mountpoint", "/m", "/i"},
      {"create", "-quiet", "-size", "1g", "-fs", "APFS", "-volname", "Quorl", "-type",
       "SPARSEBUNDLE", "-encryption", "AES-256", "-stdinpass", "/a"},
      {"create", "-quiet", "-size", "64g", "-fs", "APFS", "-volname", "Quorl", "-type",
       "SPARSEBUNDLE", "-encryption", "AES-256", "-stdinpass"},
  };
  // PrintToString puts the offending word list into the failure message.
  for (const auto& words : kRefused) EXPECT_FALSE(parse(words)) << testing::PrintToString(words);
}

TEST(MountTable, DecodesOctalEscapes) {
  struct Case {
    std::string_view raw;
    std::string_view decoded;
  };
  // Three-digit octal escapes are decoded, so \040 gives a space and \134 a backslash. An escape
  // with a non-octal digit (\08), one with only two digits (\04) and a lone backslash are all kept
  // as written. The last case decodes three escaped bytes that together form one UTF-8 character.
  constexpr Case kCases[] = {
      {"/a\\040b", "/a b"},
      {"/t\\011ab", "/t\tab"},
      {"/n\\012l", "/n\nl"},
      {"/back\\134slash", "/back\\slash"},
      {"/not\\08", "/not\\08"},
      {"/end\\04", "/end\\04"},
      {"\\", "\\"},
      {"/\\346\\227\\245", "/日"},
  };
  for (const auto& c : kCases) EXPECT_EQ(decode_octal_escapes(c.raw), c.decoded) << c.raw;
}

TEST(MountTable, ParsesOptionalFieldsAndKeepsOnlyGocryptfs) {
  // The gocryptfs line carries two optional fields before the "-" separator and escaped spaces in
  // both paths. The line without enough fields is dropped, leaving three entries, and
  // attached_images keeps only the fuse.gocryptfs one.
  constexpr std::string_view kTable =
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "46 28 0:41 / /tmp/a\\040b rw,nosuid shared:5 master:2 - fuse.gocryptfs "
      "/tmp/img\\040x.sparsebundle rw,user_id=0\n"
      "broken line\n"
      "47 28 0:42 / /tmp/other rw - fuse.sshfs host:/x rw\n";
  auto entries = parse_mountinfo(kTable);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[1].mount_point, "/tmp/a b");
  EXPECT_EQ(entries[1].source, "/tmp/img x.sparsebundle");
  auto images = attached_images(entries);
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].fs_type, "fuse.gocryptfs");
  // A source without the tool's own prefix is reported exactly as the mount table gives it.
  EXPECT_EQ(images[0].source, "/tmp/img x.sparsebundle") << "a volume mounted by hand";
}

TEST(MountTable, ImagesMountedByTheToolAreNamedByTheirExactPath) {
  // gocryptfs would show a comma as "_"; the tool's own source name survives every byte.
  const std::string path = "/tmp/Ann, B. 100%\\ \t\xc3\xa9/img,1.sparsebundle";
  // source_name_for percent-encodes bytes such as comma, space, tab and backslash, so that the
  // name survives the mount table intact. For example ", " becomes "%2C%20", and
  // image_path_from_source gives back the exact path.
  auto source = source_name_for(path);
  EXPECT_TRUE(source.starts_with("disk-image:/tmp/Ann%2C%20B."));
  EXPECT_EQ(source.find_first_of(", \t\\"), std::string::npos) << source;
  EXPECT_EQ(image_path_from_source(source), path);

  // attached_images turns a source carrying the tool's prefix back into the original image path.
  auto images =
      attached_images(parse_mountinfo("46 28 0:41 / /m rw - fuse.gocryptfs " + source + " rw\n"));
  ASSERT_EQ(images.size(), 1u);
  EXPECT_EQ(images[0].source, path);
}

// Reads a report back the way the client does, whatever its encoding.
struct ReadBack {
  // Owned here so that the tree is freed even when an ASSERT ends the test early.
  plist_t root = nullptr;
  ~ReadBack() { plist_free(root); }
};

TEST(StatusReport, XmlAndBinaryCarryTheSameImages) {
  std::vector<MountEntry> images{{"/m 1", "fuse.gocryptfs", "/i/x.sparsebundle"}};
  for (auto form : {ReportForm::Xml, ReportForm::Binary}) {
    auto text = status_report(images, form);
    // Binary output starts with the bplist00 magic bytes, and XML output does not.
    EXPECT_EQ(text.starts_with("bplist00"), form == ReportForm::Binary);
    ReadBack back;
    // plist_from_memory works out the encoding itself, so the same reading code checks both forms.
    plist_from_memory(text.data(), static_cast<uint32_t>(text.size()), &back.root);
    ASSERT_TRUE(back.root);
    plist_t list = plist_dict_get_item(back.root, "images");
    ASSERT_EQ(plist_array_get_size(list), 1u);
    plist_t image = plist_array_get_item(list, 0);
    EXPECT_STREQ(plist_get_string_ptr(plist_dict_get_item(image, "image-path"), nullptr),
                 "/i/x.sparsebundle");
    EXPECT_TRUE(plist_bool_val_is_true(plist_dict_get_item(image, "image-encrypted")));
    plist_t entity = plist_array_get_item(plist_dict_get_item(image, "system-entities"), 0);
    EXPECT_STREQ(plist_get_string_ptr(plist_dict_get_item(entity, "mount-point"), nullptr), "/m 1");
  }
}

// The first file uses every key. Each bad file fails a different check: an array at the root,
// truncated JSON, a string where a list belongs, an unknown report form, a negative delay, a gate
// that is not text, and a list where an object belongs.
TEST(Knobs, ParsesAndRefusesBadControlFiles) {
  auto knobs = parse_knobs(
      R"({"fail":["attach"],"delay_ms":{"info":5},"info":"binary","hold":{"info":"/g"},)"
      R"("hold_after":{"attach":"/a"}})");
  ASSERT_TRUE(knobs) << knobs.error();
  EXPECT_TRUE(knobs->failing_verbs.contains("attach"));
  EXPECT_EQ(knobs->delays.at("info").count(), 5);
  EXPECT_EQ(knobs->report_form, ReportForm::Binary);
  EXPECT_EQ(knobs->gates.at("info"), "/g");
  EXPECT_EQ(knobs->gates_after.at("attach"), "/a");
  for (auto bad :
       {"[]", "{", R"({"fail":"attach"})", R"({"info":"odd"})", R"({"delay_ms":{"info":-1}})",
        R"({"hold":{"info":1}})", R"({"hold_after":["attach"]})"})
    EXPECT_FALSE(parse_knobs(bad)) << bad;
}

TEST(Password, ReadsUpToTheNulAndEncodesEveryByte) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // The length is given because the text holds a line feed, a control byte and 0xff. The bytes
  // after the NUL must not be read into the password.
  std::string sent("pa\nss\x01 \xff", 8);
  ASSERT_TRUE(process::write_all(fds[1], sent + std::string(1, '\0') + "after"));
  ::close(fds[1]);
  auto password = read_password(fds[0]);
  ::close(fds[0]);
  ASSERT_TRUE(password) << password.error();
  EXPECT_EQ(*password, sent);
  // Each byte becomes two lower-case hex digits: 'p' gives 70, 'a' 61, the line feed 0a, 0x01
  // gives 01, the space 20 and 0xff gives ff.
  EXPECT_EQ(encode_for_gocryptfs(*password), "70610a73730120ff");
}

// The tool run as the client runs it, with its own control file and invocation log.
class Tool : public testing::Test {
 protected:
  // The status stays -1 when spawning fails or the child ends without exiting normally.
  struct Run {
    int status = -1;
    std::string out;
    std::string err;
  };

  // The environment points the tool at this sandbox's control file and log. stdin is a pipe only
  // when input is given, and the null device otherwise.
  Run run(std::vector<std::string> args, std::optional<std::string> input = std::nullopt) {
    auto child = process::spawn({
        .program = QUORL_DISK_IMAGE_TOOL,
        .args = std::move(args),
        .env = process::environment_with({{"QUORL_DISK_IMAGE_CONTROL", control().string()},
                                          {"QUORL_DISK_IMAGE_LOG", log().string()}}),
        .stdin_stream = input ? process::Stream::Pipe : process::Stream::Null,
    });
    EXPECT_TRUE(child) << child.error();
    // After recording the failure, a default Run is returned so that the caller's own checks fail
    // instead of crashing.
    if (!child) return {};
    auto output = process::communicate(*child, input);
    EXPECT_TRUE(output);
    if (!output) return {};
    // A child killed by a signal reports -1 rather than an exit code.
    int status = WIFEXITED(output->wait_status) ? WEXITSTATUS(output->wait_status) : -1;
    return {status, output->stdout_text, output->stderr_text};
  }
  Run create(const fs::path& image, const std::string& password) {
    // The NUL ends the password the way read_password expects.
    return run({"create", "-quiet", "-size", "64g", "-fs", "APFS", "-volname", "Quorl", "-type",
                "SPARSEBUNDLE", "-encryption", "AES-256", "-stdinpass", image},
               password + std::string(1, '\0'));
  }
  Run attach(const fs::path& image, const fs::path& mount, const std::string& password) {
    return run({"attach", "-quiet", "-nobrowse", "-noautoopen", "-owners", "on", "-mountpoint",
                mount, "-stdinpass", image},
               password + std::string(1, '\0'));
  }
  Run detach(const fs::path& mount) { return run({"detach", "-quiet", mount}); }

  fs::path control() const { return sandbox_.path() / "control.json"; }
  fs::path log() const { return sandbox_.path() / "tool.log"; }
  fs::path at(std::string_view name) const { return sandbox_.path() / name; }

  MountSandbox sandbox_;
};

// A command line of any other form prints usage on stderr and exits with status 2, before any verb
// runs.
TEST_F(Tool, AnyOtherCommandLineGivesUsageAndStatus2) {
  auto result = run({"attach", "/x"});
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.err.starts_with("usage: disk-image")) << result.err;
}

// The image name holds a space and a comma to exercise source naming through the real mount table;
// create must leave the image folder with mode 0700.
TEST_F(Tool, CreateAttachReportDetach) {
  const std::string password = "correct horse";
  auto image = at("img x,1.sparsebundle");
  auto mount = at("mount point");
  ASSERT_EQ(create(image, password).status, 0);
  struct stat info {};
  ASSERT_EQ(::stat(image.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  fs::create_directory(mount);
  ASSERT_EQ(attach(image, mount, password).status, 0);
  EXPECT_TRUE(vault_test::is_mounted_at(mount));
  vault_test::write_file(mount / "note", "kept");

  auto report = run({"info", "-plist"});
  ASSERT_EQ(report.status, 0);
  // With no control file the report is XML, and both the image path and the mount point appear as
  // exact strings.
  EXPECT_NE(report.out.find("<string>" + image.string() + "</string>"), std::string::npos);
  EXPECT_NE(report.out.find("<string>" + mount.string() + "</string>"), std::string::npos);

  ASSERT_EQ(detach(mount).status, 0);
  EXPECT_FALSE(vault_test::is_mounted_at(mount));
  // The note lived on the volume, so once the volume is detached the bare mount folder no longer
  // holds it.
  EXPECT_FALSE(fs::exists(mount / "note"));

  auto log_text = vault_test::read_file(log());
  // The log records each argv, but the password never appears in it because it only comes over
  // stdin.
  EXPECT_EQ(log_text.find(password), std::string::npos);
  EXPECT_NE(log_text.find(R"("argv":["detach","-quiet",)"), std::string::npos);
}

TEST_F(Tool, EveryPasswordByteCounts) {
  // A line feed in the middle and at the end: gocryptfs itself would cut or trim these.
  const std::string password("line\nfeed \x01\xfe\n", 13);
  auto image = at("img");
  auto mount = at("m");
  fs::create_directory(mount);
  ASSERT_EQ(create(image, password).status, 0);
  for (const auto& wrong : {password.substr(0, 12), password.substr(0, 4), password + "x"}) {
    // Each refused attach must leave nothing mounted, so the next attempt starts from an empty
    // mount folder.
    EXPECT_NE(attach(image, mount, wrong).status, 0);
    EXPECT_FALSE(vault_test::is_mounted_at(mount));
  }
  EXPECT_EQ(attach(image, mount, password).status, 0);
  EXPECT_TRUE(vault_test::is_mounted_at(mount));
}

TEST_F(Tool, CreateRefusesATakenFolderAMissingParentAndNoPassword) {
  fs::create_directory(at("taken"));
  // An existing folder, a missing parent and an empty password are all refused with status 1. The
  // empty password must leave no folder behind, because the password is read before the folder is
  // made.
  EXPECT_EQ(create(at("taken"), "password").status, 1);
  EXPECT_EQ(create(at("missing-parent/img"), "password").status, 1);
  EXPECT_EQ(run({"create", "-quiet", "-size", "64g", "-fs", "APFS", "-volname", "Quorl", "-type",
                 "SPARSEBUNDLE", "-encryption", "AES-256", "-stdinpass", at("empty")},
                std::string(1, '\0'))
                .status,
            1);
  EXPECT_FALSE(fs::exists(at("empty")));
}

TEST_F(Tool, DetachOfABusyVolumeFailsAndLeavesItMounted) {
  auto image = at("img");
  auto mount = at("m");
  fs::create_directory(mount);
  ASSERT_EQ(create(image, "password").status, 0);
  ASSERT_EQ(attach(image, mount, "password").status, 0);
  // The open file keeps the volume busy, so unmounting fails until it is closed.
  int open_file = ::open((mount / "held").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(open_file, 0);
  EXPECT_EQ(detach(mount).status, 1);
  EXPECT_TRUE(vault_test::is_mounted_at(mount));
  ::close(open_file);
  EXPECT_EQ(detach(mount).status, 0);
  // Once detached, the same folder, like a folder that was never attached, gives status 1.
  EXPECT_EQ(detach(mount).status, 1) << "nothing is attached any more";
  EXPECT_EQ(detach(at("never")).status, 1);
}

TEST_F(Tool, ControlFileFailsVerbsAndShapesTheReport) {
  // Each write replaces the control file, and the tool reads it again on every run. A failing verb
  // and an unparsable control file both exit with status 1, while "garbage" prints the fixed text.
  vault_test::write_file(control(), R"({"fail":["info"]})");
  EXPECT_EQ(run({"info", "-plist"}).status, 1);
  vault_test::write_file(control(), R"({"info":"binary"})");
  auto binary = run({"info", "-plist"});
  EXPECT_EQ(binary.status, 0);
  EXPECT_TRUE(binary.out.starts_with("bplist00"));
  vault_test::write_file(control(), R"({"info":"garbage"})");
  EXPECT_EQ(run({"info", "-plist"}).out, "this is not a property list\n");
  vault_test::write_file(control(), "not json");
  EXPECT_EQ(run({"info", "-plist"}).status, 1);
}

}  // namespace
}  // namespace quorl::disk_image

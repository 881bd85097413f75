// The service's own object store: connections checked as a store checks them, backups and
// two-way synchronisation through a bucket, and libraries that move to another place.

#include <gtest/gtest.h>

#include <filesystem>

#include "settings_service.h"

namespace memory_standin::testing {
namespace {

namespace fs = std::filesystem;

// The only endpoint the local store accepts. The cases below show that another host or an added
// port is refused, and a blank endpoint gets a message naming this address.
constexpr const char* kEndpoint = "https://oss.standin.localhost";

// Builds a valid backup connection form and merges `changes` over it, so a test varies one field.
// For example, bucket_form({{"bucket", "someone-else"}}) keeps every other field valid, and only
// the bucket check can fail.
json bucket_form(json changes = json::object()) {
  json form = {{"name", "本机对象存储"},
               {"kind", "oss"},
               {"scope", "backup"},
               {"endpoint", kEndpoint},
               {"region", "oss-cn-shenzhen"},
               {"bucket", "quorl-memory"},
               {"prefix", "recallory-backups/my-workspace/"},
               {"accessKeyId", "standin-access-key"},
               {"accessKeySecret", "standin-secret-key"}};
  // json update replaces top-level keys whole, so a change can also blank a field, as the empty
  // endpoint and secret cases do.
  form.update(changes);
  return form;
}

// Takes the last profile in the returned list as the one just saved and returns its id.
std::string saved_connection(SettingsService& service, const json& form) {
  return service.ok("saveProfile", json::array({form}))["profiles"].back()["id"];
}

TEST(MemoryStandinObjectStore, AConnectionIsCheckedAsTheStoreChecksIt) {
  Volume volume;
  SettingsService service(volume);
  struct Case {
    json changes;
    std::string message;
  };
  // Each case breaks exactly one field of an otherwise valid form, so the message pins down a
  // single check: endpoint, bucket name syntax, bucket existence, region, key id, secret, prefix
  // or kind.
  const Case cases[] = {
      {{{"endpoint", ""}},
       "无法连接地域 oss-cn-shenzhen 的公共访问域名：本机不能访问外部对象存储。请在“访问域名”"
       "中填写本机对象存储的地址 https://oss.standin.localhost。"},
      {{{"endpoint", "https://oss-cn-shenzhen.example.com"}},
       "无法连接访问域名 https://oss-cn-shenzhen.example.com：本机只能连接本机对象存储 "
       "https://oss.standin.localhost，请检查地址。"},
      {{{"endpoint", "https://oss.standin.localhost:8443"}},
       "无法连接访问域名 https://oss.standin.localhost:8443：本机只能连接本机对象存储 "
       "https://oss.standin.localhost，请检查地址。"},
      {{{"bucket", "../quorl-memory"}},
       "Bucket 名称无效：../"
       "quorl-memory。名称为 3 到 63 个小写字母、数字或短横线，不能以短横线开头或结尾。"},
      {{{"bucket", "someone-else"}}, "Bucket 不存在：someone-else。请检查名称后重试。"},
      {{{"region", "oss-cn-beijing"}},
       "Bucket quorl-memory 位于地域 oss-cn-shenzhen，不在 oss-cn-beijing。请把地域改为 "
       "oss-cn-shenzhen。"},
      {{{"accessKeyId", "wrong-key"}},
       "AccessKey ID 不存在或无权访问 Bucket quorl-memory，请检查后重新填写。"},
      {{{"accessKeySecret", "wrong-secret"}}, "AccessKey Secret 不正确，请检查后重新填写。"},
      {{{"accessKeySecret", ""}}, "请填写 AccessKey ID 和 AccessKey Secret。"},
      {{{"prefix", "recallory-backups/../../elsewhere"}},
       "路径前缀无效：recallory-backups/../../elsewhere"},
      {{{"kind", "webdav"}},
       "本机无法连接这种存储服务（webdav），此连接不能使用：请改用本机对象存储、本地文件夹或移动"
       "硬盘。"},
  };
  // All cases share one service, so the trace names the changed field that produced a wrong
  // message.
  for (const auto& [changes, message] : cases) {
    SCOPED_TRACE(changes.dump());
    EXPECT_EQ(service.call("saveProfile", json::array({bucket_form(changes)})).error, message);
  }
  // None of the refused forms may leave a profile behind in the snapshot.
  EXPECT_TRUE(service.ok("snapshot")["profiles"].empty());

  // The endpoint is read as a store client reads it; the keys stay out of the snapshot.
  json shown = service.ok(
      "saveProfile",
      json::array({bucket_form({{"endpoint", " OSS.standin.localhost/ "}})}))["profiles"][0];
  // The saved profile reports only that keys exist; the next two checks keep both key fields out
  // of the answer.
  EXPECT_EQ(shown["hasCredentials"], true);
  EXPECT_FALSE(shown.contains("accessKeySecret"));
  EXPECT_FALSE(shown.contains("accessKeyId"));
}

// Whatever the store's folder holds, a link in it leads nowhere: the bucket's folder, a folder
// of the prefix or a library's folder pointing outside is refused, at saving and at every use,
// and nothing is written where it points.
TEST(MemoryStandinObjectStore, NothingIsReadOrWrittenThroughALinkInTheStore) {
  // The shared tail of the refusal for links met while opening the bucket or walking the prefix.
  constexpr const char* kOwnFolder = "对象存储不跟随链接，只读写自己文件夹内的内容。";
  struct Case {
    std::string link;  // below the store's folder
    std::string message;
    // True when saveProfile itself walks that folder and refuses. A link at the library's own
    // folder is only met by a sync, so saving the connection still succeeds.
    bool refused_at_saving;
  };
  // Ordered from the outermost folder, the bucket, to the innermost, one library's folder below
  // the prefix.
  const Case cases[] = {
      {"quorl-memory",
       "Bucket quorl-memory 的文件夹经过链接，已拒绝访问。" + std::string(kOwnFolder), true},
      {"quorl-memory/objects/recallory-backups",
       "路径前缀经过链接，已拒绝访问：recallory-backups/my-workspace/。" + std::string(kOwnFolder),
       true},
      {"quorl-memory/objects/recallory-backups/my-workspace/default",
       "备份位置中的 default 是链接，已拒绝访问，未读写链接指向的内容。", false},
  };
  // A fresh volume and service for each case, so each link is planted in an otherwise working
  // backup.
  for (const auto& [link, message, refused_at_saving] : cases) {
    SCOPED_TRACE(link);
    Volume volume;
    SettingsService service(volume);
    volume.write(volume.brain() / "docs/plan.md", "计划\n");
    std::string connection = saved_connection(service, bucket_form());
    service.ok("attachBackup", json::array({"default", connection}));
    // The first sync creates the store's folders, so they exist to be copied out and replaced by a
    // link.
    service.ok("sync", json::array({"default"}));
    // A changed file gives the next sync something to upload, so a write through the link would
    // add an entry outside.
    volume.write(volume.brain() / "docs/plan.md", "新计划\n");
    fs::path store = volume.memory() / "standin-object-store";
    fs::path outside = volume.root() / "outside";
    // What the link leads to looks like the real thing, so only the link itself can be refused.
    fs::copy(store / link, outside, fs::copy_options::recursive);
    // The real folder is removed first because a symlink cannot be created over an existing path.
    fs::remove_all(store / link);
    fs::create_directory_symlink(outside, store / link);
    // Counts the entries under the link's target now; the same count after the sync and the save
    // shows nothing was added there.
    auto before = std::distance(fs::recursive_directory_iterator(outside), {});

    // The sync does not fail as a call; the refusal is reported on the library's status and
    // lastError.
    json library = library_named(service.ok("sync", json::array({"default"})), "default");
    EXPECT_EQ(library["status"], "error");
    EXPECT_EQ(library["lastError"], message);
    // Saving the unchanged connection again by its id reruns the connection check against the
    // linked folders.
    Reply saved = service.call("saveProfile", json::array({bucket_form({{"id", connection}})}));
    if (refused_at_saving)
      EXPECT_EQ(saved.error, message);
    else
      EXPECT_FALSE(saved.error) << *saved.error;
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(outside), {}), before);
  }
}

TEST(MemoryStandinObjectStore, ABackupGoesIntoTheBucketAndKeptKeysServeAnEdit) {
  Volume volume;
  SettingsService service(volume);
  volume.write(volume.brain() / "docs/plan.md", "计划\n");
  std::string connection = saved_connection(service, bucket_form());
  service.ok("attachBackup", json::array({"default", connection}));
  // The first sync with the bucket attached must complete its backup task.
  json library = library_named(service.ok("sync", json::array({"default"})), "default");
  EXPECT_EQ(library["backupTask"]["status"], "complete") << library;
  // The layout in the store folder: bucket, then "objects", then the prefix, then the library id,
  // with "sets" below it.
  EXPECT_TRUE(fs::is_directory(volume.memory() /
                               "standin-object-store/quorl-memory/objects/recallory-backups/"
                               "my-workspace/default/sets"));
  // Listing through the same connection finds the library just backed up.
  EXPECT_EQ(service.ok("listCloudLibraries", json::array({connection}))["libraries"][0]["id"],
            "default");

  // Renamed with the key fields left empty: the saved keys still open the bucket.
  service.ok(
      "saveProfile",
      json::array({bucket_form(
          {{"id", connection}, {"name", "改名"}, {"accessKeyId", ""}, {"accessKeySecret", ""}})}));
  // A sync after the rename with blank key fields must still complete, so the blanks kept the
  // saved keys rather than clearing them.
  library = library_named(service.ok("sync", json::array({"default"})), "default");
  EXPECT_EQ(library["backupTask"]["status"], "complete") << library;

  // The store checks every request: keys revoked since fail the next run with its message.
  json bucket = {{"region", "oss-cn-shenzhen"},
                 {"accessKeyId", "standin-access-key"},
                 {"accessKeySecret", "rotated"}};
  // Rewriting bucket.json changes the secret the store expects, so the saved secret no longer
  // matches on the next request.
  volume.write(volume.memory() / "standin-object-store/quorl-memory/bucket.json", bucket.dump());
  library = library_named(service.ok("sync", json::array({"default"})), "default");
  EXPECT_EQ(library["status"], "error");
  // The store's own message reaches the library unchanged as its lastError.
  EXPECT_EQ(library["lastError"], "AccessKey Secret 不正确，请检查后重新填写。");
}

// Two volumes point at one store folder through the environment, each under its own device name,
// to act as two computers.
TEST(MemoryStandinObjectStore, TwoComputersSynchroniseATestLibraryThroughOneBucket) {
  Volume first, second;
  fs::path store = first.root() / "shared-store";
  // Both volumes need test mode because the connection's scope is "test".
  for (const Volume* volume : {&first, &second}) enable_test_mode(*volume);
  SettingsService one(first, {"QUORL_MEMORY_STANDIN_OBJECT_STORE=" + store.string(),
                              "QUORL_MEMORY_STANDIN_DEVICE=书房"});
  SettingsService two(second, {"QUORL_MEMORY_STANDIN_OBJECT_STORE=" + store.string(),
                               "QUORL_MEMORY_STANDIN_DEVICE=笔记本"});
  // The same test-scope form on both sides, so both connections open the same bucket and prefix.
  json test_form = bucket_form({{"scope", "test"}, {"prefix", "recallory-test/my-first-test/"}});
  fs::path here = first.root() / "synced", there = second.root() / "synced";
  first.write(here / "计划.md", "初稿\n");
  json form = {{"name", "同步库"},
               {"category", "custom"},
               {"localPath", here.string()},
               {"profileId", saved_connection(one, test_form)},
               {"syncMode", "sync"}};
  std::string library = one.ok("createLibrary", json::array({form}))["libraries"].back()["id"];
  // This sync uploads the first draft so the bucket holds the library before the second side
  // looks.
  one.ok("sync", json::array({library}));

  std::string theirs_connection = saved_connection(two, test_form);
  // The second side finds the library through its own connection; exactly one is expected, so its
  // id can be used to join it.
  json joinable = two.ok("listCloudLibraries", json::array({theirs_connection}))["libraries"];
  ASSERT_EQ(joinable.size(), 1u);
  EXPECT_EQ(joinable[0]["name"], "同步库");
  // The form is reused: only the local folder, the connection and the cloud library to join
  // change, and the name stays.
  form.update({{"localPath", there.string()},
               {"profileId", theirs_connection},
               {"cloudLibraryId", joinable[0]["id"]}});
  std::string theirs = two.ok("createLibrary", json::array({form}))["libraries"].back()["id"];
  // Joining fills the new folder at once, before any sync call on that side.
  EXPECT_EQ(text_of(there / "计划.md"), "初稿\n");

  second.write(there / "计划.md", "笔记本改的\n");
  two.ok("sync", json::array({theirs}));
  one.ok("sync", json::array({library}));
  // The change made on the second side reaches the first through one upload there and one download
  // here.
  EXPECT_EQ(text_of(here / "计划.md"), "笔记本改的\n");

  // A file that only the bucket still holds comes back with "download".
  fs::remove(here / "计划.md");
  // The file is gone locally but still in the bucket, so "download" writes it back from the
  // bucket.
  one.ok("fileAction", json::array({library, "download", "计划.md"}));
  EXPECT_EQ(text_of(here / "计划.md"), "笔记本改的\n");
}

// A backup library whose folder vanished, moved to a working place: by editing its connection
// (the pages' road) or by attaching it to another connection.
TEST(MemoryStandinObjectStore, AMovedLibraryLeavesTheOldPlacesErrorBehind) {
  enum class Move { EditConnection, AttachElsewhere };
  // Both ways of moving run the same scenario on a fresh volume each.
  for (Move move : {Move::EditConnection, Move::AttachElsewhere}) {
    SCOPED_TRACE(move == Move::EditConnection ? "edit" : "attach");
    Volume volume;
    SettingsService service(volume);
    fs::path disk = volume.root() / "usb";
    fs::create_directories(disk);
    json folder_form = {
        {"name", "移动硬盘"}, {"kind", "local"}, {"scope", "backup"}, {"localRoot", disk.string()}};
    std::string connection = saved_connection(service, folder_form);
    service.ok("attachBackup", json::array({"default", connection}));
    volume.write(volume.brain() / "docs/plan.md", "计划\n");
    service.ok("sync", json::array({"default"}));
    // Removing the backup folder makes the next sync fail, which gives the library an error that
    // the move must clear.
    fs::remove_all(disk);
    json failed = library_named(service.ok("sync", json::array({"default"})), "default");
    ASSERT_EQ(failed["status"], "error");

    json moved;
    if (move == Move::EditConnection) {
      fs::path other = volume.root() / "another-disk";
      fs::create_directories(other);
      // Editing keeps the connection's id and points it at a new, existing folder.
      folder_form.update({{"id", connection}, {"localRoot", other.string()}});
      moved = service.ok("saveProfile", json::array({folder_form}));
    } else {
      // Attaching gives the library a new bucket connection instead of changing the old one.
      moved = service.ok("attachBackup",
                         json::array({"default", saved_connection(service, bucket_form())}));
    }
    json library = library_named(moved, "default");
    EXPECT_EQ(library["status"], "idle");
    // The answer to the move itself already shows the library idle with no error, before any sync
    // runs.
    EXPECT_TRUE(library["lastError"].is_null()) << library;
    EXPECT_NE(library["backupTask"]["status"], "error");

    library = library_named(service.ok("sync", json::array({"default"})), "default");
    EXPECT_EQ(library["backupTask"]["status"], "complete") << library;
    // The new place holds nothing, so the one file is uploaded again.
    EXPECT_EQ(library["counts"]["uploaded"], 1);
  }
}

// A test library whose connection now leads to an empty place keeps its files: the new place's
// lack of them is no deletion.
TEST(MemoryStandinObjectStore, ATestLibraryMovedToAnEmptyPlaceKeepsItsFiles) {
  Volume volume;
  enable_test_mode(volume);
  SettingsService service(volume);
  // A test-scope connection with its own prefix; changing that prefix later points it at an empty
  // part of the bucket.
  json form = bucket_form({{"scope", "test"}, {"prefix", "recallory-test/first/"}});
  std::string connection = saved_connection(service, form);
  fs::path folder = volume.root() / "synced";
  volume.write(folder / "计划.md", "初稿\n");
  json created = service.ok("createLibrary", json::array({{{"name", "同步库"},
                                                           {"category", "custom"},
                                                           {"localPath", folder.string()},
                                                           {"profileId", connection},
                                                           {"syncMode", "sync"}}}));
  std::string library = created["libraries"].back()["id"];
  // The first sync uploads the draft under the first prefix.
  service.ok("sync", json::array({library}));

  form.update({{"id", connection}, {"prefix", "recallory-test/second/"}});
  // Saving the same id with a new prefix moves the library to a place that holds none of its
  // files.
  service.ok("saveProfile", json::array({form}));
  json synced = library_named(service.ok("sync", json::array({library})), library);
  EXPECT_EQ(synced["status"], "idle") << synced;
  // The local file survives: its absence in the new place is not taken as a deletion to copy down.
  EXPECT_EQ(text_of(folder / "计划.md"), "初稿\n");
  // It counts as one upload to the new place instead.
  EXPECT_EQ(synced["counts"]["uploaded"], 1);
}

}  // namespace
}  // namespace memory_standin::testing

/*
 * Stores storage connections in profiles.json and turns a saved connection into the folder where
 * its libraries live. A local connection must name an existing folder and maps to a fixed
 * subfolder inside it; an object-store connection opens its bucket with the saved keys and uses
 * its prefix as a folder; any other kind is refused. same_place and same_access compare the string
 * members that decide where a connection leads and how it is reached.
 */
#include "connections.h"

#include <span>

#include "arguments.h"
#include "object_store.h"

namespace memory_standin::settings {
namespace {

namespace fs = std::filesystem;

constexpr const char* kBackupsFolder = "Cairn Backups";
constexpr const char* kPlaceKeys[] = {"kind",   "localRoot", "endpoint",
                                      "region", "bucket",    "prefix"};
constexpr const char* kKeyKeys[] = {"accessKeyId", "accessKeySecret"};

std::string text_of(const json& connection, const char* key) {
  auto found = connection.find(key);
  // Missing or non-string members read as empty text, so a member absent from both forms counts as
  // equal.
  return found != connection.end() && found->is_string() ? found->get<std::string>() : "";
}

bool same_members(const json& before, const json& after, std::span<const char* const> keys) {
  for (const char* key : keys)
    if (text_of(before, key) != text_of(after, key)) return false;
  return true;
}

fs::path local_folder(const json& connection) {
  fs::path folder = text_of(connection, "localRoot");
  if (folder.empty() || !fs::is_directory(folder))
    refuse("备份位置不可用：" + folder.string() +
           "。请确认移动硬盘已连接，或在连接设置中重新选择文件夹。");
  // Libraries go into a fixed subfolder, not the chosen folder itself.
  return folder / kBackupsFolder;
}

fs::path bucket_folder(Store& store, const json& connection) {
  fs::path objects = open_bucket(object_store_folder(store.data_dir()),
                                 {.endpoint = text_of(connection, "endpoint"),
                                  .region = text_of(connection, "region"),
                                  .bucket = text_of(connection, "bucket"),
                                  .access_key_id = text_of(connection, "accessKeyId"),
                                  .access_key_secret = text_of(connection, "accessKeySecret")});
  return prefix_folder(objects, text_of(connection, "prefix"));
}

}  // namespace

json load_connections(Store& store) {
  json kept = store.read("profiles.json", json::object());
  // A missing or malformed file gives an empty list rather than refusing.
  if (!kept.is_object() || !kept.contains("profiles") || !kept["profiles"].is_array())
    return json::array();
  return kept["profiles"];
}

void save_connections(Store& store, const json& connections) {
  store.write("profiles.json", {{"profiles", connections}});
  store.changed();
}

json find_connection(Store& store, std::string_view id) {
  for (const auto& connection : load_connections(store))
    if (connection.is_object() && connection.value("id", "") == id) return connection;
  refuse("找不到这个存储连接，请刷新后重新选择。");
}

fs::path storage_folder(Store& store, const json& connection) {
  std::string kind = text_of(connection, "kind");
  if (kind == "local") return local_folder(connection);
  if (kind == "oss") return bucket_folder(store, connection);
  refuse_unserved_provider(kind);
}

void refuse_unserved_provider(std::string_view kind) {
  refuse("本机无法连接这种存储服务（" + std::string(kind) +
         "），此连接不能使用：请改用本机对象存储、本地文件夹或移动硬盘。");
}

StorageTarget backup_target(Store& store, std::string_view id) {
  if (id.empty()) refuse("请先添加一个备份位置（OSS 或本地文件夹）。");
  json connection = find_connection(store, id);
  fs::path folder = storage_folder(store, connection);
  return {.connection = std::move(connection), .folder = std::move(folder)};
}

bool same_place(const json& before, const json& after) {
  return same_members(before, after, kPlaceKeys);
}

bool same_access(const json& before, const json& after) {
  // Keys are compared only once the place matches, so same_access true implies same_place true.
  return same_place(before, after) && same_members(before, after, kKeyKeys);
}

}  // namespace memory_standin::settings

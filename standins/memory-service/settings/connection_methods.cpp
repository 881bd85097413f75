// Saving a storage connection and listing the libraries kept on one.
#include <filesystem>

#include "arguments.h"
#include "common.h"
#include "connections.h"
#include "folder_rules.h"
#include "ids.h"
#include "libraries.h"
#include "remote_library.h"
#include "settings_methods.h"
#include "snapshot.h"
#include "sync_state.h"

namespace memory_standin::settings {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kNameLimit = 80;
// Used only for bucket connections of backup scope saved without a prefix.
constexpr const char* kDefaultBackupPrefix = "recallory-backups/my-workspace/";

std::string checked_connection_name(const json& form) {
  std::string name = trimmed(text_member(form, "name"));
  if (name.empty()) refuse("请填写连接名称。");
  if (character_count(name) > kNameLimit) refuse("名称最多 80 个字。");
  return name;
}

json folder_connection(Store& store, const json& form) {
  // The chosen folder must exist, and it is refused when it lies inside any library's root folder.
  fs::path folder = existing_folder(text_member(form, "localRoot"), "请选择备份位置。");
  for (const auto& library : libraries::all(store))
    if (!libraries::root(library).empty() && is_inside(folder, libraries::root(library)))
      refuse("备份位置不能放在资料库「" + library.value("name", "") +
             "」的目录里面，请选择其他位置。");
  // A local connection clears every bucket field and carries no keys.
  return {{"kind", "local"},        {"localRoot", folder.string()},
          {"region", ""},           {"endpoint", ""},
          {"bucket", ""},           {"prefix", ""},
          {"hasCredentials", false}};
}

// Keys left empty while editing keep the saved ones, as the dialog promises.
json bucket_connection(const json& form, const json& kept, std::string_view scope) {
  std::string prefix = trimmed(text_member(form, "prefix"));
  // A test-scope connection keeps an empty prefix.
  if (prefix.empty() && scope == "backup") prefix = kDefaultBackupPrefix;
  json saved = {{"kind", "oss"},
                {"localRoot", ""},
                {"region", trimmed(text_member(form, "region"))},
                {"endpoint", trimmed(text_member(form, "endpoint"))},
                {"bucket", trimmed(text_member(form, "bucket"))},
                {"prefix", prefix}};
  for (const char* key : {"accessKeyId", "accessKeySecret"}) {
    std::string given = trimmed(text_member(form, key));
    // A non-empty entry replaces the saved key; an empty one keeps the saved value when editing,
    // and gives empty text for a new connection.
    saved[key] = !given.empty() ? given : kept.is_object() ? kept.value(key, "") : "";
  }
  saved["hasCredentials"] = true;
  return saved;
}

json* connection_in(json& connections, std::string_view id) {
  for (auto& connection : connections)
    if (connection.is_object() && connection.value("id", "") == id) return &connection;
  return nullptr;
}

// The libraries of a connection whose place or keys changed start afresh with it.
void release_libraries(Store& store, const json& before, const json& after) {
  // Nothing is released when place and keys are both unchanged; otherwise a key-only change is
  // told apart from a move and passed on as the kind of change.
  if (same_access(before, after)) return;
  auto change = same_place(before, after) ? ConnectionChange::Keys : ConnectionChange::Place;
  for (json library : libraries::all(store)) {
    // Local-only libraries and those of other connections are left alone.
    if (library.value("syncMode", "") == "local" ||
        library.value("profileId", "") != after.value("id", ""))
      continue;
    forget_connection_state(store, library, change);
    libraries::save(store, library);
  }
}

}  // namespace

json save_profile(Store& store, const json& args) {
  const json& form = object_argument(args, 0);
  std::string kind = text_member(form, "kind", "local");
  if (kind != "local" && kind != "oss") refuse_unserved_provider(kind);
  std::string name = checked_connection_name(form);
  std::string scope = text_member(form, "scope", "backup");
  if (scope != "backup" && scope != "test") refuse("连接用途无效：" + scope);
  std::string id = trimmed(text_member(form, "id"));
  if (id.empty()) id = new_id("profile");

  json connections = load_connections(store);
  json* kept = connection_in(connections, id);
  // An existing id keeps its kind: editing a local connection into an object-store one, or back,
  // is refused.
  if (kept && kept->value("kind", "local") != kind) refuse("编辑连接时不能更换备份位置的类型。");
  json saved = kind == "local" ? folder_connection(store, form)
                               : bucket_connection(form, kept ? *kept : json(), scope);
  saved.update({{"id", id}, {"name", name}, {"scope", scope}});
  // storage_folder checks the new settings before anything is saved: the local folder must exist,
  // or the bucket must open with the keys; otherwise the save is refused.
  fs::path folder = storage_folder(store, saved);
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) refuse("无法在备份位置创建文件夹：" + folder.string());

  if (kept) {
    // Libraries are compared against the old saved form before the pointer overwrites it in place
    // within the list.
    release_libraries(store, *kept, saved);
    *kept = saved;
  } else {
    connections.push_back(saved);
  }
  save_connections(store, connections);
  add_log(store, "success", "存储连接已保存：" + name, "");
  return changed_snapshot(store);
}

json list_cloud_libraries(Store& store, const json& args) {
  auto target = backup_target(store, text_argument(args, 0, "存储连接"));
  // backup_target refuses a missing or unreachable connection before the remote folder is listed.
  return {{"libraries", remote_libraries(target.folder)}};
}

}  // namespace memory_standin::settings

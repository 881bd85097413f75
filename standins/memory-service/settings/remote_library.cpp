#include "remote_library.h"

#include <algorithm>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "connections.h"
#include "ids.h"
#include "json_file.h"
#include "library_paths.h"

namespace memory_standin::settings {
namespace {

json set_to_json(const BackupSet& set) {
  json files = json::array();
  for (const auto& [path, file] : set.files)
    files.push_back({{"path", path},
                     {"sha256", file.sha256},
                     {"size", file.size},
                     {"modifiedAt", file.modified_at}});
  json value = {
      {"id", set.id}, {"createdAt", set.created_at}, {"deviceId", set.device_id}, {"files", files}};
  if (set.base_id) value["baseSet"] = *set.base_id;
  return value;
}

std::optional<BackupSet> set_from_json(const json& value) {
  if (!value.is_object() || !value.contains("files") || !value["files"].is_array())
    return std::nullopt;
  BackupSet set{.id = value.value("id", ""),
                .created_at = value.value("createdAt", ""),
                .device_id = value.value("deviceId", "")};
  if (value.contains("baseSet") && value["baseSet"].is_string())
    set.base_id = value["baseSet"].get<std::string>();
  for (const auto& file : value["files"]) {
    if (!file.is_object()) continue;
    std::string path = file.value("path", "");
    if (!is_safe_relative(path) || path.empty()) continue;
    set.files[path] = {.sha256 = file.value("sha256", ""),
                       .size = file.value("size", std::int64_t{0}),
                       .modified_at = file.value("modifiedAt", "")};
  }
  return set;
}

}  // namespace

RemoteLibrary::RemoteLibrary(const fs::path& folder, std::string remote_id)
    : folder_(folder), remote_id_(std::move(remote_id)) {
  if (!is_safe_relative(remote_id_) || remote_id_.empty() ||
      remote_id_.find('/') != std::string::npos)
    refuse("云端资料库编号无效：" + remote_id_);
}

fs::path RemoteLibrary::at(std::string_view relative) const {
  std::string path = remote_id_;
  if (!relative.empty()) path += "/" + std::string(relative);
  if (auto link = link_on_the_way(folder_, path))
    refuse("备份位置中的 " + *link + " 是链接，已拒绝访问，未读写链接指向的内容。");
  return folder_ / path;
}

bool RemoteLibrary::exists() const {
  return fs::is_regular_file(at("library.json"));
}

void RemoteLibrary::describe(std::string_view name, std::string_view category) {
  json meta = description();
  meta["id"] = remote_id_;
  meta["name"] = name;
  meta["category"] = category;
  meta["updatedAt"] = iso_now();
  write_json(at("library.json"), meta);
}

json RemoteLibrary::description() const {
  json meta = read_json(at("library.json"), json::object());
  return meta.is_object() ? meta : json::object();
}

std::vector<BackupSet> RemoteLibrary::sets() const {
  std::vector<BackupSet> sets;
  std::error_code error;
  for (fs::directory_iterator entry(at("sets"), error), end; !error && entry != end;
       entry.increment(error)) {
    if (entry->path().extension() != ".json") continue;
    auto path = at("sets/" + entry->path().filename().string());
    if (auto set = set_from_json(read_json(path, nullptr))) sets.push_back(*set);
  }
  std::sort(sets.begin(), sets.end(), [](const BackupSet& a, const BackupSet& b) {
    return a.created_at != b.created_at ? a.created_at > b.created_at : a.id > b.id;
  });
  return sets;
}

std::optional<BackupSet> RemoteLibrary::latest() const {
  auto all = sets();
  if (all.empty()) return std::nullopt;
  return all.front();
}

BackupSet RemoteLibrary::set(std::string_view id) const {
  if (!is_safe_relative(id) || id.empty() || id.find('/') != id.npos)
    refuse("找不到这个恢复点，请重新选择。");
  auto found = set_from_json(read_json(at("sets/" + std::string(id) + ".json"), nullptr));
  if (!found) refuse("找不到这个恢复点，请重新选择。");
  return *found;
}

fs::path RemoteLibrary::content_path(std::string_view sha256) const {
  bool hex = sha256.size() == 64 && std::all_of(sha256.begin(), sha256.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
             });
  if (!hex) refuse("备份版本编号无效。");
  return at("objects/" + std::string(sha256.substr(0, 2)) + "/" + std::string(sha256));
}

bool RemoteLibrary::has_content(std::string_view sha256) const {
  return fs::is_regular_file(content_path(sha256));
}

std::string RemoteLibrary::put(std::string_view bytes) {
  std::string digest = bytes_sha256(bytes);
  auto target = content_path(digest);
  if (fs::is_regular_file(target) && bytes_sha256(read_file(target)) == digest) return digest;
  write_text(target, bytes);
  if (bytes_sha256(read_file(target)) != digest)
    refuse("备份校验失败：写入备份位置的内容与本地文件不一致，请检查备份磁盘。");
  return digest;
}

std::string RemoteLibrary::get(std::string_view sha256) const {
  auto path = content_path(sha256);
  auto bytes = read_whole_file(path);
  if (!bytes && !fs::exists(path)) refuse("备份内容缺失，无法读取此版本。");
  if (!bytes) refuse(bytes.error());
  if (bytes_sha256(*bytes) != sha256) refuse("备份内容已损坏，校验不一致。");
  return *bytes;
}

BackupSet RemoteLibrary::write_set(const FileMap& files, std::string_view device_id,
                                   std::string_view base_id) {
  BackupSet set{.id = "set-" + compact_now() + "-" + new_id("x").substr(2, 6),
                .created_at = iso_now(),
                .device_id = std::string(device_id),
                .files = files,
                .base_id = std::string(base_id)};
  write_json(at("sets/" + set.id + ".json"), set_to_json(set));
  json meta = description();
  meta["updatedAt"] = set.created_at;
  write_json(at("library.json"), meta);
  return set;
}

json remote_libraries(const fs::path& folder) {
  json found = json::array();
  std::error_code error;
  for (fs::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    std::string id = entry->path().filename().string();
    // A link is not a library kept here: its content lies elsewhere.
    if (entry->is_symlink() || !entry->is_directory() || !is_safe_relative(id)) continue;
    RemoteLibrary remote(folder, id);
    if (!remote.exists()) continue;
    json meta = remote.description();
    std::int64_t files = 0, bytes = 0;
    if (auto latest = remote.latest()) {
      files = static_cast<std::int64_t>(latest->files.size());
      for (const auto& [path, file] : latest->files) bytes += file.size;
    }
    found.push_back({{"id", id},
                     {"name", meta.value("name", id)},
                     {"category", meta.value("category", "custom")},
                     {"updatedAt", meta.value("updatedAt", "")},
                     {"files", files},
                     {"bytes", bytes}});
  }
  std::sort(found.begin(), found.end(), [](const json& a, const json& b) {
    return a.value("updatedAt", "") > b.value("updatedAt", "");
  });
  return found;
}

RemoteLibrary remote_of_library(Store& store, const json& library) {
  auto target = backup_target(store, library.value("profileId", json("")).is_string()
                                         ? library.value("profileId", "")
                                         : "");
  std::string remote_id =
      library.value("remoteId", json("")).is_string() ? library.value("remoteId", "") : "";
  return RemoteLibrary(target.folder, remote_id.empty() ? library.value("id", "") : remote_id);
}

}  // namespace memory_standin::settings

#include "connections.h"

#include <filesystem>

#include "arguments.h"

namespace memory_standin::settings {

json load_connections(Store& store) {
  json kept = store.read("profiles.json", json::object());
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

void refuse_cloud_provider() {
  refuse(
      "本机无法连接云存储服务（如阿里云 "
      "OSS），此连接不能使用：请改用本地文件夹或移动硬盘作为备份位置。");
}

json backup_target(Store& store, std::string_view id) {
  if (id.empty()) refuse("请先添加一个备份位置（OSS 或本地文件夹）。");
  json connection = find_connection(store, id);
  if (connection.value("kind", "") != "local") refuse_cloud_provider();
  std::filesystem::path folder = connection.value("localRoot", "");
  if (folder.empty() || !std::filesystem::is_directory(folder))
    refuse("备份位置不可用：" + folder.string() +
           "。请确认移动硬盘已连接，或在连接设置中重新选择文件夹。");
  return connection;
}

}  // namespace memory_standin::settings

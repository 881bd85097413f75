/*
 * Checks on folders chosen for a library: lexical containment, an absolute existing folder, and no
 * overlap with the service's data folder or another library's folder.
 */
#include "folder_rules.h"

#include "arguments.h"
#include "common.h"
#include "libraries.h"

namespace memory_standin::settings {

bool is_inside(const fs::path& path, const fs::path& folder) {
  auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
  // Example: /a/b in /a gives "b", which is inside. /a in /a/b gives "..", which is outside. Equal
  // paths give ".", so a folder counts as inside itself.
  return !relative.empty() && *relative.begin() != "..";
}

fs::path existing_folder(std::string_view given, const std::string& missing) {
  fs::path folder = trimmed(given);
  if (folder.empty() || !folder.is_absolute()) refuse(missing);
  if (!fs::is_directory(folder)) refuse("找不到这个文件夹：" + folder.string());
  // weakly_canonical resolves links and dots, so the overlap checks compare real locations.
  return fs::weakly_canonical(folder);
}

void require_free_folder(Store& store, const fs::path& folder, std::string_view except_id) {
  fs::path data = fs::weakly_canonical(store.data_dir());
  if (is_inside(folder, data) || is_inside(data, folder))
    refuse("不能使用项目记忆自己的数据文件夹，请选择其他目录。");
  for (const auto& library : libraries::all(store)) {
    // except_id lets a library that is checked again keep its own folder.
    if (library.value("id", "") == except_id) continue;
    fs::path other = libraries::root(library);
    if (other.empty()) continue;
    other = fs::weakly_canonical(other);
    if (is_inside(folder, other) || is_inside(other, folder))
      refuse("这个目录已被资料库「" + library.value("name", "") + "」使用，请选择其他目录。");
  }
}

}  // namespace memory_standin::settings

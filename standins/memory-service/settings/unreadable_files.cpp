#include "unreadable_files.h"

namespace memory_standin::settings {

void hold_back_unreadable(LocalFiles& local, SyncState& state,
                          const std::optional<BackupSet>& latest) {
  for (const auto& [path, failure] : local.unreadable) {
    state.choices.erase(path);
    local.files.erase(path);
    if (!latest) continue;
    if (auto there = latest->files.find(path); there != latest->files.end())
      local.files[path] = there->second;
  }
}

void keep_agreement_on_unreadable(FileMap& agreed, const FileMap& before, const LocalFiles& local) {
  for (const auto& [path, failure] : local.unreadable) {
    auto was = before.find(path);
    if (was != before.end())
      agreed[path] = was->second;
    else
      agreed.erase(path);
  }
}

std::string unreadable_text(const LocalFiles& local) {
  auto count = local.unreadable.size();
  std::string text = "有 " + std::to_string(count) +
                     " 个文件读取失败，本轮没有传送或改动它们，其他位置的副本保持不变。" +
                     local.unreadable.begin()->second;
  if (count > 1) text += "（另有 " + std::to_string(count - 1) + " 个）";
  return text + "。请检查文件所在的磁盘后再试。";
}

}  // namespace memory_standin::settings

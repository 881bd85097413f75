/*
 * Keeps files that could not be read out of a sync round. They are dropped from the local listing
 * and pending choices, replaced by the latest backup's entries when one exists, and keep their
 * earlier agreed entries. unreadable_text builds the user-facing message.
 */
#include "unreadable_files.h"

#include <vector>

namespace memory_standin::settings {

void hold_back_unreadable(LocalFiles& local, SyncState& state,
                          const std::optional<BackupSet>& latest) {
  if (local.unreadable.empty()) return;
  // What was found of a folder that failed part-way is held back with the rest of it.
  std::erase_if(local.files, [&](const auto& file) { return local.is_unreadable(file.first); });
  std::vector<std::string> chosen;
  for (const auto& [path, choice] : state.choices.items())
    if (local.is_unreadable(path)) chosen.push_back(path);
  for (const auto& path : chosen) state.choices.erase(path);
  if (!latest) return;
  for (const auto& [path, file] : latest->files)
    if (local.is_unreadable(path)) local.files[path] = file;
}

void keep_agreement_on_unreadable(FileMap& agreed, const FileMap& before, const LocalFiles& local) {
  if (local.unreadable.empty()) return;
  keep_earlier_agreement(agreed, before,
                         [&](const std::string& path) { return local.is_unreadable(path); });
}

// Needs at least one unreadable entry, since it reads the first one's text. Example: three
// failures give the count 3, the first entry's text and a note of 2 more.
std::string unreadable_text(const LocalFiles& local) {
  auto count = local.unreadable.size();
  std::string text = "有 " + std::to_string(count) +
                     " 个文件读取失败，本轮没有传送或改动它们，其他位置的副本保持不变。" +
                     local.unreadable.begin()->second;
  if (count > 1) text += "（另有 " + std::to_string(count - 1) + " 个）";
  return text + "。请检查文件所在的磁盘后再试。";
}

}  // namespace memory_standin::settings

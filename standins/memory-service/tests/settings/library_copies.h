#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "settings_service.h"

namespace memory_standin::testing {

// The set files a library's copy holds.
std::set<std::filesystem::path> set_files(const std::filesystem::path& copy);
// The one set file of `after` that `before` did not hold.
std::filesystem::path new_set(const std::set<std::filesystem::path>& before,
                              const std::set<std::filesystem::path>& after);
// Damage as a disk or a cut-off upload leaves it: the first half of the file.
void cut_in_half(const std::filesystem::path& file);
// Every file below a folder, as relative text to its content.
std::map<std::string, std::string> contents(const std::filesystem::path& folder);
// The paths of a library's conflicts, in the service's order.
std::vector<std::string> conflict_paths(SettingsService& service, const std::string& library);

}  // namespace memory_standin::testing

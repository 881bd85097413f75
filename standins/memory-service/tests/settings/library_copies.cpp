/*
 * Helpers the settings tests share for looking at a library's copy on disk. set_files and new_set
 * work as a pair: take the "sets" folder before and after a run, and the difference is the one set
 * file the run added. cut_in_half damages a file in place, contents snapshots a folder tree as
 * relative path to text, and conflict_paths reads a library's conflicts back from the service.
 */
#include "library_copies.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace memory_standin::testing {

namespace fs = std::filesystem;

std::set<fs::path> set_files(const fs::path& copy) {
  std::set<fs::path> found;
  std::error_code error;
  // A missing or unreadable "sets" folder sets the error code instead of throwing, which stops the
  // loop and returns an empty set.
  for (fs::directory_iterator entry(copy / "sets", error), end; !error && entry != end;
       entry.increment(error))
    found.insert(entry->path());
  return found;
}

fs::path new_set(const std::set<fs::path>& before, const std::set<fs::path>& after) {
  std::vector<fs::path> added;
  std::ranges::set_difference(after, before, std::back_inserter(added));
  // Any count other than one fails the test but still returns; with nothing added the caller gets
  // an empty path.
  EXPECT_EQ(added.size(), 1u);
  return added.empty() ? fs::path() : added.front();
}

void cut_in_half(const fs::path& file) {
  std::string text = text_of(file);
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text.substr(0, text.size() / 2);
}

std::map<std::string, std::string> contents(const fs::path& folder) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      found[fs::relative(entry.path(), folder).generic_string()] = text_of(entry.path());
  return found;
}

std::vector<std::string> conflict_paths(SettingsService& service, const std::string& library) {
  nlohmann::json answer = service.ok("conflicts", nlohmann::json::array({library}));
  std::vector<std::string> paths;
  for (const auto& conflict : answer["conflicts"]) paths.push_back(conflict["path"]);
  return paths;
}

}  // namespace memory_standin::testing

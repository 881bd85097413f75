/*
 * Reads whole test folders into memory as a map from key to file bytes, so one equality check can
 * compare a tree of files against a table.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace quorl::app::test {

// Binary mode keeps line endings byte for byte; a file that cannot be read gives an empty string.
inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return std::move(content).str();
}

// Every file under `folder` by the key the table gives it: "/" + prefix + relative path.
inline std::map<std::string, std::string> files_by_key(const std::filesystem::path& folder,
                                                       const std::string& prefix = "") {
  std::map<std::string, std::string> files;
  // generic_string writes '/' as the separator on every platform, and std::map keeps the keys
  // sorted.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files["/" + prefix + entry.path().lexically_relative(folder).generic_string()] =
          file_bytes(entry.path());
  return files;
}

}  // namespace quorl::app::test

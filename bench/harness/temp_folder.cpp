/*
 * Creates a uniquely named folder under the system temporary folder with mkdtemp, and deletes it
 * with all its contents on destruction.
 */
#include "harness/temp_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quorl::bench {

Result<TempFolder> TempFolder::create(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return fail("mkdtemp " + pattern + ": " + std::strerror(errno));
  return TempFolder(pattern);
}

TempFolder::~TempFolder() {
  // A moved-from folder has an empty path and removes nothing; errors during removal are ignored.
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorl::bench

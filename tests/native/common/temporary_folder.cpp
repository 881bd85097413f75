/*
 * Makes a uniquely named folder by letting mkdtemp replace the six X's of a pattern under the
 * system temporary folder, and deletes the whole tree on destruction.
 */
#include "temporary_folder.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <system_error>

namespace quorl::test {

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a temporary folder " + pattern + ": " +
                             std::strerror(errno));
  // mkdtemp rewrote the X's in place, so the pattern now holds the folder's real name.
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  // Never throws: a destructor may run while a failed test unwinds.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorl::test

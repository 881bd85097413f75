/*
 * Reads the target of /proc/self/exe; any failure becomes the error code's message text.
 */
#include "memory/host_executable.h"

#include <system_error>

namespace quorl::memory {

Result<std::filesystem::path> host_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail(error.message());
  return path;
}

}  // namespace quorl::memory

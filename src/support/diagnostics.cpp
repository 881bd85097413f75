#include "support/diagnostics.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace quorl {

void log_failure(std::string_view what, std::string_view detail) {
  std::string line = "quorl: ";
  line += what;
  line += ": ";
  line += detail;
  line += '\n';
  // One write, so lines of threads writing at once do not mix.
  (void)!::write(STDERR_FILENO, line.data(), line.size());
}

std::string_view errno_text() {
  return std::strerror(errno);
}

}  // namespace quorl

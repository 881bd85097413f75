#include "request_log.h"

#include <fcntl.h>
#include <unistd.h>

namespace quorl::standin::control {

void log_request(const std::optional<std::string>& log_path, std::string_view request) {
  if (!log_path) return;
  int fd = ::open(log_path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  // One write per line: concurrent callers never interleave within a line.
  std::string line(request);
  line += '\n';
  (void)!::write(fd, line.data(), line.size());
  ::close(fd);
}

}  // namespace quorl::standin::control

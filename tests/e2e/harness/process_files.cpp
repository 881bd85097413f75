/*
 * Reads a /proc/PID file in 4096-byte chunks with read(2), retrying on EINTR and answering nothing
 * when the open or any other read fails.
 */
#include "harness/process_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "support/unique_fd.h"

namespace quorl::e2e {

std::optional<std::string> read_process_file(pid_t pid, std::string_view name) {
  const std::string path = "/proc/" + std::to_string(pid) + "/" + std::string(name);
  UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!file) return std::nullopt;
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    // A zero-byte read marks end of file, so an empty file answers an empty string rather than
    // nothing.
    if (got == 0) return text;
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

}  // namespace quorl::e2e

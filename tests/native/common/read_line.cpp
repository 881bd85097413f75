/*
 * Reads a line byte by byte, polling before each read with whatever time remains until one
 * deadline, so the whole line shares a single limit.
 */
#include "common/read_line.h"

#include <poll.h>
#include <unistd.h>

namespace quorl::test {

std::optional<std::string> read_line(int fd, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string line;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    // A timeout or failed poll loops back to the deadline check above.
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) continue;
    char c;
    // End of stream or a read error drops any partial line.
    if (::read(fd, &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace quorl::test

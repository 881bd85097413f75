/*
 * Splits a descriptor's byte stream into lines for a callback. It reads through a fixed stack
 * buffer and builds a partial line in one string that is reused from line to line.
 */
#include "memory/output_lines.h"

#include <unistd.h>

#include <cerrno>
#include <string>

namespace quorl::memory {
namespace {

constexpr std::size_t kReadBufferBytes = 8 * 1024;
// After an unusually long line the buffer is given back instead of being kept for good.
constexpr std::size_t kKeptLineCapacity = 1024 * 1024;

void reuse(std::string& line) {
  line.clear();
  // Only buffers above 1 MiB are released, so ordinary lines keep their capacity and do not
  // reallocate each time.
  if (line.capacity() > kKeptLineCapacity) line.shrink_to_fit();
}

}  // namespace

void read_lines(int fd, std::size_t max_line_bytes,
                const std::function<void(std::string_view line)>& on_line) {
  char buffer[kReadBufferBytes];
  std::string line;
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (got == 0) {
      if (!line.empty()) on_line(line);
      return;
    }
    std::string_view chunk(buffer, static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      auto feed = chunk.find('\n');
      if (feed == std::string_view::npos) {
        // The line feed counts toward the limit. For example, with a limit of 10 and 6 bytes held,
        // "abcd\n" needs 6 + 4 + 1 = 11, so that line is dropped and reading stops with the rest
        // of the stream unread.
        if (line.size() + chunk.size() > max_line_bytes) return;
        line.append(chunk);
        break;
      }
      if (line.size() + feed + 1 > max_line_bytes) return;
      line.append(chunk.substr(0, feed));
      on_line(line);
      reuse(line);
      chunk.remove_prefix(feed + 1);
    }
  }
}

}  // namespace quorl::memory

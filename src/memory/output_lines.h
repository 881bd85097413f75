#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace quorl::memory {

// Reads `fd` through an 8 KiB buffer and calls `on_line` with every line, without its line
// feed. A last line without a line feed is handed over before the end. Returns when the
// stream ends: no more bytes, a read error, or a line that would exceed `max_line_bytes`
// counting its line feed (that line is not handed over).
void read_lines(int fd, std::size_t max_line_bytes,
                const std::function<void(std::string_view line)>& on_line);

}  // namespace quorl::memory

#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quorl::test {

// Reads one line (without its line feed) from `fd`, waiting at most `limit` for it; nothing when
// the limit passes or the stream ends first. For a child process that reports on its output.
std::optional<std::string> read_line(int fd,
                                     std::chrono::milliseconds limit = std::chrono::seconds(60));

}  // namespace quorl::test

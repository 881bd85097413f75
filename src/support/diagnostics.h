#pragma once

#include <string_view>

namespace quorl {

// Writes one line "quorl: {what}: {detail}" to standard error. For the system's side of a
// failure whose message to the user is a fixed sentence: the detail is kept for whoever reads
// the client's output, and never reaches a page.
void log_failure(std::string_view what, std::string_view detail);

// The text of the current errno, as strerror gives it.
std::string_view errno_text();

}  // namespace quorl

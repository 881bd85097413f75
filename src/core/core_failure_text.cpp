#include "core/core_failure_text.h"

#include "support/text.h"

namespace quorl::core {
namespace {

constexpr std::string_view kErrorMarker = "错误：";

// The next line of `rest`, without its line end; a carriage return belongs to the line end
// only directly before a line feed.
std::string_view take_line(std::string_view& rest) {
  auto end = rest.find('\n');
  std::string_view line = rest.substr(0, end);
  if (end == std::string_view::npos) {
    rest = {};
    return line;
  }
  rest.remove_prefix(end + 1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

}  // namespace

std::string failure_text(std::string_view stderr_bytes) {
  std::string decoded = text::lossy_utf8(stderr_bytes);
  std::string joined;
  for (std::string_view rest = decoded; !rest.empty();) {
    std::string_view line = take_line(rest);
    if (text::is_blank(line)) continue;
    if (!joined.empty()) joined += '\n';
    joined += line;
  }
  // Only the start of the whole text: a later line that begins with the marker is part of
  // the program's message and stays as it is.
  std::string_view message = joined;
  while (message.starts_with(kErrorMarker)) message.remove_prefix(kErrorMarker.size());
  return std::string(message);
}

}  // namespace quorl::core

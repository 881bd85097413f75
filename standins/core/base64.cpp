/*
 * Strips padding, maps '-' and '_' to '+' and '/', and pads back to a multiple of four before
 * standard decoding.
 */
#include "base64.h"

#include "support/base64.h"

namespace quorl::standin {

std::optional<std::string> decode_link_base64(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;
  std::string standard(text);
  for (char& c : standard) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  // Example: "YWI" has length 3, so (4 - 3) % 4 = 1 '=' is added.
  standard.append((4 - standard.size() % 4) % 4, '=');
  return base64::decode(standard);
}

}  // namespace quorl::standin

#include "control/native_reply.h"

#include <cstring>
#include <memory>
#include <string_view>

#include "support/text.h"

namespace quorl::control {

std::string take_native_text(char* text, FreeEntry free_entry) {
  auto release = [free_entry](char* owned) { free_entry(owned); };
  std::unique_ptr<char, decltype(release)> owned(text, release);
  // Copying allocates; should it fail, the library's text is still given back on the way out.
  std::string copy = text::lossy_utf8(std::string_view(owned.get(), std::strlen(owned.get())));
  owned.reset();
  return copy;
}

}  // namespace quorl::control

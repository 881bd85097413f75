#include "control/show_environment.h"

#include <algorithm>
#include <string>

#include "control/control_messages.h"

namespace quorl::control {

Status show_environment(std::string_view id) {
  auto uuid_character = [](char c) {
    return c == '-' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
  };
  // Only the length and the characters are looked at, not where the hyphens are.
  if (id.size() == 36 && std::ranges::all_of(id, uuid_character)) return fail("当前系统还不支持");
  return fail(kInvalidEnvironment);
}

}  // namespace quorl::control

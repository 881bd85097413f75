/*
 * Makes random identifiers and checks text for their hyphenated lower-case form.
 */
#include "ids.h"

#include "support/uuid.h"

namespace quorl::standin {

std::string new_uuid() {
  return uuid::format(uuid::random_v4());
}

bool is_canonical_uuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Hyphens must sit at offsets 8, 13, 18 and 23; every other character must be 0-9 or a-f, so
    // upper case fails.
    const bool hyphen_place = i == 8 || i == 13 || i == 18 || i == 23;
    if (hyphen_place ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

}  // namespace quorl::standin

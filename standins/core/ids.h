#pragma once

#include <string>
#include <string_view>

namespace quorl::standin {

// A new random identifier (version 4) in its hyphenated lower-case form.
std::string new_uuid();

// True only for the hyphenated lower-case 8-4-4-4-12 form, the one every record carries.
bool is_canonical_uuid(std::string_view text);

}  // namespace quorl::standin

#pragma once

#include <string>
#include <string_view>

namespace memory_standin {

// A new identifier: the prefix, "-", and 12 random hexadecimal digits ("rec-3f09a1c2b4d5").
std::string new_id(std::string_view prefix);
// A new random UUID in lower-case hyphenated form.
std::string new_uuid();

}  // namespace memory_standin

#pragma once

#include <string>

#include "control/native_entry_points.h"

namespace quorl::control {

// Copies a text the library handed out (its bytes up to the NUL, invalid UTF-8 replaced by
// U+FFFD) and gives the library's text back through `free_entry`, exactly once, before the
// caller looks at the copy. `text` must not be NULL.
std::string take_native_text(char* text, FreeEntry free_entry);

}  // namespace quorl::control

#pragma once

#include <string>
#include <string_view>

namespace quorl::core {

// The message of a core program that did not exit with 0, made from its standard error: the
// lines that hold more than white space, unchanged and joined by line feeds, with every "错误："
// at the very start of the whole text removed. Invalid UTF-8 becomes U+FFFD.
std::string failure_text(std::string_view stderr_bytes);

}  // namespace quorl::core

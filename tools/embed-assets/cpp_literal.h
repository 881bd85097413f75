#pragma once

#include <string>
#include <string_view>

namespace quorl::embed {

// A C++ string literal holding exactly `bytes`, whatever they are: printable ASCII as itself,
// everything else as a three-digit octal escape (which can never run into the next character).
// Long texts are split into adjacent literals, one per line, each line starting with `indent`.
std::string cpp_string_literal(std::string_view bytes, std::string_view indent = "");

}  // namespace quorl::embed

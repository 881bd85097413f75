#include "cpp_literal.h"

#include <cstdio>

namespace quorl::embed {

namespace {

constexpr size_t kLineWidth = 96;

void append_escaped(std::string& out, unsigned char c) {
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c >= 0x20 && c < 0x7f && c != '?') {
    // "?" is escaped so that no two of them can ever read as the start of a trigraph.
    out += static_cast<char>(c);
  } else {
    char octal[5];
    std::snprintf(octal, sizeof octal, "\\%03o", c);
    out += octal;
  }
}

}  // namespace

std::string cpp_string_literal(std::string_view bytes, std::string_view indent) {
  std::string out = "\"";
  size_t line_start = 0;
  for (unsigned char c : bytes) {
    if (out.size() - line_start >= kLineWidth) {
      out += "\"\n";
      line_start = out.size();
      out += indent;
      out += '"';
    }
    append_escaped(out, c);
  }
  out += '"';
  return out;
}

}  // namespace quorl::embed

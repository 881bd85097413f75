/*
 * Byte-level helpers for UTF-8 text: ASCII-only case folding, counting and cutting by characters,
 * trimming ASCII blanks and the ideographic space, collapsing blank runs, a binary check and a
 * capped substring count. A character is counted at each byte that is not a continuation byte
 * (`10xxxxxx`). None of them validates UTF-8.
 */
#include "text_tools.h"

namespace memory_standin {
namespace {

bool continuation(unsigned char byte) {
  // The mask keeps the top two bits; `10` marks a UTF-8 continuation byte.
  return (byte & 0xC0) == 0x80;
}

bool ascii_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// This cuts only at a lead byte, so no character is split. For example, `limit` 2 on a 9-byte,
// three-character string counts at bytes 0 and 3 and returns the first 6 bytes at byte 6.
std::string first_characters(std::string_view text, std::size_t limit) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (continuation(static_cast<unsigned char>(text[i]))) continue;
    if (count == limit) return std::string(text.substr(0, i));
    ++count;
  }
  return std::string(text);
}

std::size_t character_count(std::string_view text) {
  std::size_t count = 0;
  for (char c : text)
    if (!continuation(static_cast<unsigned char>(c))) ++count;
  return count;
}

std::string trimmed_text(std::string_view text) {
  static constexpr std::string_view kIdeographicSpace = "\u3000";
  // The loop repeats because removing one kind of blank can expose the other, e.g. space,
  // ideographic space, space before the text.
  for (bool changed = true; changed;) {
    changed = false;
    while (!text.empty() && ascii_blank(text.front())) text.remove_prefix(1), changed = true;
    while (!text.empty() && ascii_blank(text.back())) text.remove_suffix(1), changed = true;
    // U+3000 takes three bytes in UTF-8, hence the `3`.
    if (text.starts_with(kIdeographicSpace)) text.remove_prefix(3), changed = true;
    if (text.ends_with(kIdeographicSpace)) text.remove_suffix(3), changed = true;
  }
  return std::string(text);
}

std::string collapsed_blanks(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (ascii_blank(c)) {
      // `blank` is set only once something has been output, so leading blanks vanish. Trailing
      // blanks vanish too, because a space is written only before a following non-blank.
      blank = !out.empty();
      continue;
    }
    if (blank) out.push_back(' ');
    blank = false;
    out.push_back(c);
  }
  return out;
}

bool looks_like_text(std::string_view bytes) {
  // Only the first 8192 bytes are checked, and a NUL among them marks the data as binary.
  return bytes.substr(0, 8192).find('\0') == std::string_view::npos;
}

std::size_t occurrences(std::string_view haystack, std::string_view needle, std::size_t cap) {
  if (needle.empty()) return 0;
  std::size_t count = 0;
  // The search resumes after each match, so overlapping matches are not counted: "aa" occurs twice
  // in "aaaa". Counting stops at `cap`.
  for (auto at = haystack.find(needle); at != std::string_view::npos && count < cap;
       at = haystack.find(needle, at + needle.size()))
    ++count;
  return count;
}

}  // namespace memory_standin

#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace memory_standin {

// ASCII letters folded to lower case; other bytes (Chinese text included) unchanged, which is
// how searches compare.
std::string folded(std::string_view text);
// At most `limit` code points of UTF-8 text, never cutting one in half.
std::string first_characters(std::string_view text, std::size_t limit);
std::size_t character_count(std::string_view text);
// Blanks and line breaks at both ends removed (ASCII and U+3000).
std::string trimmed_text(std::string_view text);
// Runs of white space made one blank.
std::string collapsed_blanks(std::string_view text);
// Whether the bytes look like text: no NUL byte in the first 8 KiB.
bool looks_like_text(std::string_view bytes);
// How many times `needle` occurs in `haystack` (non-overlapping), at most `cap`.
std::size_t occurrences(std::string_view haystack, std::string_view needle, std::size_t cap);

}  // namespace memory_standin

#include <gtest/gtest.h>

#include "support/text.h"

namespace quorl::text {
namespace {

TEST(LossyUtf8, ReplacesEachMaximalInvalidSubpartOnce) {
  struct Case {
    std::string_view bytes;
    std::string_view decoded;
  };
  const Case cases[] = {
      {"plain", "plain"},
      {"\xE4\xBD\xA0\xE5\xA5\xBD", "你好"},
      {"a\xFF" "b", "a\uFFFD" "b"},
      // A truncated three-byte sequence is one subpart; the byte after it starts anew.
      {"\xE4\xBD" "A", "\uFFFD" "A"},
      // Surrogates and overlong forms are refused at their second byte.
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},
      {"\xF0\x80\x0A", "\uFFFD\uFFFD\n"},
      {"\xF4\x90\x80\x80", "\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(lossy_utf8(c.bytes), c.decoded) << c.bytes;
}

TEST(CodePoints, ReadInvalidSequencesAsReplacementCharacters) {
  EXPECT_EQ(code_points("a\xE4\xBD\xA0"), U"a你");
  EXPECT_EQ(code_points("\xE0\n"), U"\uFFFD\n");
}

TEST(Trim, RemovesUnicodeWhiteSpaceAtBothEndsOnly) {
  EXPECT_EQ(trim("  T\n"), "T");
  EXPECT_EQ(trim("\u3000\u00A0 a b \u2028"), "a b");
  EXPECT_EQ(trim("\u200Bx"), "\u200Bx");  // a zero-width space is not white space
  EXPECT_EQ(trim(" \t\r\n"), "");
  // Bytes that are not UTF-8 (an undecoded request header) are never white space, even where
  // their bits would spell a space's code point: a lone 0xA0 or 0x85, or "B" and 0x85.
  EXPECT_EQ(trim(" a\xA0"), "a\xA0");
  EXPECT_EQ(trim("\x85"), "\x85");
  EXPECT_EQ(trim("host B\x85 "), "host B\x85");
  EXPECT_EQ(trim("\xE3\x80\x80x\xE3\x80"), "x\xE3\x80");
  EXPECT_TRUE(is_blank("\u3000 "));
  EXPECT_FALSE(is_blank(" x "));
}

}  // namespace
}  // namespace quorl::text

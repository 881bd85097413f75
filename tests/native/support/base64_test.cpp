#include "support/base64.h"

#include <gtest/gtest.h>

namespace quorl::base64 {
namespace {

TEST(Base64Test, EncodesAndDecodesTheStandardVectors) {
  struct Case {
    std::string_view bytes, text;
  };
  // RFC 4648 section 10, and bytes that use the two alphabet-specific characters.
  const Case cases[] = {{"", ""},
                        {"f", "Zg=="},
                        {"fo", "Zm8="},
                        {"foo", "Zm9v"},
                        {"foob", "Zm9vYg=="},
                        {"fooba", "Zm9vYmE="},
                        {"foobar", "Zm9vYmFy"},
                        {"\xFB\xFF\xBF", "+/+/"}};
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.bytes), c.text) << c.text;
    EXPECT_EQ(decode(c.text), std::string(c.bytes)) << c.text;
  }
}

TEST(Base64Test, UrlSafeFormUsesItsAlphabetWithoutPadding) {
  EXPECT_EQ(encode_url_unpadded("\xFB\xFF\xBF"), "-_-_");
  EXPECT_EQ(encode_url_unpadded("f"), "Zg");
  EXPECT_EQ(encode_url_unpadded("fo"), "Zm8");
  // 32 random bytes make the 43 characters of a PKCE verifier.
  EXPECT_EQ(encode_url_unpadded(std::string(32, '\x9C')).size(), 43u);
}

TEST(Base64Test, DecodingRefusesAnythingButCanonicalText) {
  for (std::string_view text : {
           "Zg=",       // length not a multiple of four
           "Zg",        // padding left out
           "Zm9-",      // URL-safe character
           "Zm 9",      // white space
           "Zg=a",      // padding before data
           "Zg==Zg==",  // padding inside the text
           "Z===",      // three padding characters
           "====",      // padding alone
           "Zh==",      // leftover bits not zero
           "Zm9=",      // leftover bits not zero
       })
    EXPECT_FALSE(decode(text)) << text;
}

}  // namespace
}  // namespace quorl::base64

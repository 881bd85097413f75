/*
 * Checks the SHA-256 helpers against the FIPS examples, as hex text, as a raw 32-byte string and
 * as an indexed digest.
 */
#include "support/sha256.h"

#include <gtest/gtest.h>

namespace quorl::sha256 {
namespace {

TEST(Sha256Test, MatchesTheStandardVectorsInEveryForm) {
  // FIPS 180-2 examples.
  EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // The raw form holds the digest's 32 bytes, so its ends match the first and last byte pairs of
  // the hex text.
  auto raw = bytes("abc");
  ASSERT_EQ(raw.size(), 32u);
  EXPECT_EQ(static_cast<unsigned char>(raw.front()), 0xBA);
  EXPECT_EQ(static_cast<unsigned char>(raw.back()), 0xAD);
  EXPECT_EQ(digest("abc")[1], 0x78);
}

}  // namespace
}  // namespace quorl::sha256

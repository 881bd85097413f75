#include "support/uuid.h"

#include <gtest/gtest.h>

namespace quorl::uuid {
namespace {

constexpr std::string_view kCanonical = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";

TEST(UuidTest, ReadsEveryStandardFormAsTheSameValue) {
  for (std::string_view text : {
           "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
           "0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0",
           "0f1e2d3c4b5a69788796a5b4c3d2e1f0",
           "{0f1e2d3c-4b5a-6978-8796-A5B4C3D2E1F0}",
           "urn:uuid:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
           "URN:Uuid:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
       })
    EXPECT_EQ(canonical(text), std::string(kCanonical)) << text;
}

TEST(UuidTest, RefusesEverythingElse) {
  for (std::string_view text : {
           "",
           "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f",        // one digit short
           "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f00",      // one digit too many
           "0f1e2d3c4-b5a-6978-8796-a5b4c3d2e1f0",       // hyphen out of place
           "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1fg",       // not a hexadecimal digit
           "{0f1e2d3c4b5a69788796a5b4c3d2e1f0}",         // braces only around the hyphenated form
           "{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",      // unclosed brace
           "urn:uuid:0f1e2d3c4b5a69788796a5b4c3d2e1f0",  // URN only with the hyphenated form
           "uuid:0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
           " 0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0",
       })
    EXPECT_FALSE(parse(text)) << text;
}

TEST(UuidTest, RandomUuidsAreVersionFourAndDiffer) {
  auto first = random_v4();
  auto second = random_v4();
  EXPECT_NE(first, second);
  for (const auto& uuid : {first, second}) {
    EXPECT_EQ(uuid[6] >> 4, 4);
    EXPECT_EQ(uuid[8] >> 6, 0b10);
    auto text = format(uuid);
    EXPECT_EQ(canonical(text), text);  // hyphenated lower case already
    EXPECT_EQ(parse(text), uuid);
  }
}

}  // namespace
}  // namespace quorl::uuid

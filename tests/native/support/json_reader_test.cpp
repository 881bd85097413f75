/*
 * Checks read_json under its two rule sets. Both refuse nesting deeper than kMaxJsonDepth, even
 * for unfinished text, and report parse errors with their line and column. Strict rules also
 * refuse a leading byte-order mark and a member given twice in the same object, while equal names
 * in sibling objects are still allowed. Each case gives text, rules and the expected refusal text,
 * or none when the text must be read.
 */
#include "support/json_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace quorl {
namespace {

using json = nlohmann::json;

// arrays(2) gives "[[]]": depth levels of nesting.
std::string arrays(int depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

// objects(2) gives {"a":{"a":1}}, so the number sits at the deepest level.
std::string objects(int depth) {
  std::string text;
  for (int level = 0; level < depth; ++level) text += R"({"a":)";
  return text + "1" + std::string(depth, '}');
}

struct Case {
  std::string name;
  std::string text;
  JsonRules rules;
  std::optional<std::string> refusal;  // nothing: read
};

// Each depth limit is tested at exactly kMaxJsonDepth, which must be read, and one level past it,
// which must be refused.
TEST(JsonReader, RefusesNestingPastTheLimitAndWhatTheRulesForbid) {
  const Case cases[] = {
      {"arrays as deep as allowed", arrays(kMaxJsonDepth), JsonRules::Lenient, {}},
      {"arrays one level deeper", arrays(kMaxJsonDepth + 1), JsonRules::Lenient,
       "nesting deeper than 512 levels"},
      {"objects as deep as allowed", objects(kMaxJsonDepth), JsonRules::Strict, {}},
      {"objects one level deeper", objects(kMaxJsonDepth + 1), JsonRules::Strict,
       "nesting deeper than 512 levels"},
      {"100,000 levels", arrays(100'000), JsonRules::Lenient, "nesting deeper than 512 levels"},
      {"deep and unfinished", std::string(100'000, '['), JsonRules::Lenient,
       "nesting deeper than 512 levels"},
      {"syntax error, tag removed", R"({"a":)", JsonRules::Lenient,
       "parse error at line 1, column 6: syntax error while parsing value - unexpected end of "
       "input; expected '[', '{', or a literal"},
      {"trailing text", "1 x", JsonRules::Lenient,
       "parse error at line 1, column 3: syntax error while parsing value - invalid literal; "
       "last read: '1 x'; expected end of input"},
      {"byte-order mark, lenient", "\xEF\xBB\xBF[1]", JsonRules::Lenient, {}},
      {"byte-order mark, strict", "\xEF\xBB\xBF[1]", JsonRules::Strict,
       "a byte-order mark before the value"},
      {"member twice, lenient", R"({"a":1,"a":2})", JsonRules::Lenient, {}},
      {"member twice, strict", R"({"a":1,"a":2})", JsonRules::Strict, R"(member "a" given twice)"},
      {"member twice deep inside", R"([{"b":{"a":1,"a":2}}])", JsonRules::Strict,
       R"(member "a" given twice)"},
      {"equal names in sibling objects", R"([{"a":1},{"a":2}])", JsonRules::Strict, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = read_json(c.text, c.rules);
    if (c.refusal) {
      ASSERT_FALSE(value);
      EXPECT_EQ(value.error(), *c.refusal);
    } else {
      ASSERT_TRUE(value) << value.error();
    }
  }
}

TEST(JsonReader, KeepsTheWholeValue) {
  auto value = read_json(R"( {"b":[1,2.5,"字",null,true],"a":{"c":{}}} )");
  ASSERT_TRUE(value) << value.error();
  EXPECT_EQ(*value, json({{"a", {{"c", json::object()}}}, {"b", {1, 2.5, "字", nullptr, true}}}));
  // With no rules given, a member given twice is accepted and its last value kept.
  auto last_kept = read_json(R"({"a":1,"a":2})");
  ASSERT_TRUE(last_kept);
  EXPECT_EQ(*last_kept, json({{"a", 2}}));
}

}  // namespace
}  // namespace quorl

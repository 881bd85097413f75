/*
 * Checks the text format shared with pages. parse_page_request reads a command name and its
 * arguments out of a JSON message, and encode_reply wraps a result as a value object or an error
 * object.
 */
#include "framework/shared/page_messages.h"

#include <gtest/gtest.h>

namespace quorl::fw {
namespace {

TEST(PageMessagesTest, ReadsCommandAndArguments) {
  auto request = parse_page_request(R"({"command":"node_add","args":{"port":"8080"}})");
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->command, "node_add");
  EXPECT_EQ(request->args, json({{"port", "8080"}}));

  auto without_args = parse_page_request(R"({"command":"state"})");
  ASSERT_TRUE(without_args);
  // A missing args member becomes an empty object.
  EXPECT_EQ(without_args->args, json::object());

  // A non-object argument is handed on: the dispatcher treats every key as absent.
  auto array_args = parse_page_request(R"({"command":"state","args":[1]})");
  ASSERT_TRUE(array_args);
  EXPECT_EQ(array_args->args, json::array({1}));
}

TEST(PageMessagesTest, UnreadableRequestsAreRefusedWithTheirReason) {
  // 100,000 open brackets go far past the 512-level limit, so the request must be refused with the
  // nesting reason.
  const std::string nested =
      R"({"command":"state","args":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  struct Case {
    std::string_view text;
    std::string_view reason;
  };
  // Every refusal starts with "invalid page request: " followed by its reason. A command that is
  // not a string counts as missing.
  const Case cases[] = {
      {"", "syntax error"},
      {"not json", "syntax error"},
      {"[]", "not a JSON object"},
      {R"({"args":{}})", "no command name"},
      {R"({"command":7})", "no command name"},
      {nested, "nesting deeper than 512 levels"},
  };
  for (const auto& c : cases) {
    auto request = parse_page_request(c.text);
    ASSERT_FALSE(request) << c.text.substr(0, 40);
    EXPECT_TRUE(request.error().starts_with("invalid page request: ")) << request.error();
    EXPECT_NE(request.error().find(c.reason), std::string::npos) << request.error();
  }
}

TEST(PageMessagesTest, RepliesCarryTheValueOrTheMessage) {
  // Members of a plain JSON object come out in sorted order.
  EXPECT_EQ(encode_reply(json{{"b", 1}, {"a", nullptr}}), R"({"value":{"a":null,"b":1}})");
  EXPECT_EQ(encode_reply(json(nullptr)), R"({"value":null})");
  // A record with a fixed member order keeps it on its way to the page.
  ReplyValue profile;
  profile["sub"] = "u1";
  profile["displayName"] = "Ann";
  profile["email"] = "a@example.test";
  EXPECT_EQ(encode_reply(profile),
            R"({"value":{"sub":"u1","displayName":"Ann","email":"a@example.test"}})");
  EXPECT_EQ(encode_reply(fail("请先登录并解锁账号工作区")),
            R"({"error":"请先登录并解锁账号工作区"})");
  // Invalid UTF-8 from an outside program must not lose the reply.
  EXPECT_EQ(encode_reply(json("a\xff"
                              "b")),
            "{\"value\":\"a\xEF\xBF\xBD"
            "b\"}");
  // A sequence cut off at the end of an error message is replaced the same way.
  EXPECT_EQ(encode_reply(fail("bad \xc3")), "{\"error\":\"bad \xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace quorl::fw

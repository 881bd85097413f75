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
  EXPECT_EQ(without_args->args, json::object());

  // A non-object argument is handed on: the dispatcher treats every key as absent.
  auto array_args = parse_page_request(R"({"command":"state","args":[1]})");
  ASSERT_TRUE(array_args);
  EXPECT_EQ(array_args->args, json::array({1}));
}

TEST(PageMessagesTest, UnreadableRequestsAreRefusedWithAMessage) {
  const std::string nested =
      R"({"command":"state","args":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}";
  for (std::string_view text :
       {"", "not json", "[]", R"({"args":{}})", R"({"command":7})", nested.c_str()}) {
    auto request = parse_page_request(text);
    ASSERT_FALSE(request) << text;
    EXPECT_TRUE(request.error().starts_with("invalid page request")) << text;
  }
}

TEST(PageMessagesTest, RepliesCarryTheValueOrTheMessage) {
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
  EXPECT_EQ(encode_reply(fail("bad \xc3")), "{\"error\":\"bad \xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace quorl::fw

// One exchange with the library: the request's limits, the reply's checks, and every reply given
// back to the library exactly once.

#include <gtest/gtest.h>

#include "control/native_call.h"
#include "control_fixture.h"

namespace quorl::control::testing {
namespace {

// Fixture for single calls through native_call in which every helper targets the heartbeat
// operation, so one scripted fault decides each call.
class ControlNativeCall : public ControlTest {
 protected:
  // The host answers the next heartbeat with `fault`.
  void answer_heartbeat_with(json fault) {
    // Tagging the fault with its operation ties it to the heartbeat call that heartbeat() makes
    // next.
    fault["operation"] = "heartbeat";
    // A one-element faults list, so each case in a loop sets up exactly one scripted answer.
    configure_host({{"faults", {fault}}});
  }
  Result<json> heartbeat() { return native_call(*native_, {{"operation", "heartbeat"}}); }
};

// A reply of exactly `size` bytes: {"ok":true,"response":{"outcome":"x…","schema":1}}.
std::string reply_of_size(size_t size) {
  // The empty-outcome frame is 48 bytes, and its size is taken from the target; `size` must be at
  // least 48, since the subtraction is unsigned.
  std::string reply = R"({"ok":true,"response":{"outcome":"","schema":1}})";
  // The match begins at the closing quote of the empty outcome, so the x's land inside its quotes;
  // a 60-byte target inserts 12 x's.
  reply.insert(reply.find(R"(","schema")"), size - reply.size(), 'x');
  return reply;
}

// All cases run against one library in turn, and only afterwards are the allocation and free
// counters checked over the whole run.
TEST_F(ControlNativeCall, ChecksTheReplyAndFreesItOnce) {
  struct Case {
    json fault;
    std::optional<std::string> failure;  // nothing: succeeds
  };
  // Schemas 1.0, 1e0 and "1" are all refused, so only the integer 1 passes. An "ok" other than the
  // boolean true falls back to a string "message" when there is one, and to a fixed text
  // otherwise. An empty message is kept as an empty error.
  const Case cases[] = {
      {{{"text", R"({"ok":true,"response":{"schema":1,"outcome":"accepted","extra":[1]}})"}},
       std::nullopt},
      {{{"text", reply_of_size(kMaxReplyBytes)}}, std::nullopt},
      {{{"text", reply_of_size(kMaxReplyBytes + 1)}}, "原生控制响应过长"},
      {{{"text", R"({"ok":true,"response":{"schema":1.0,"outcome":"accepted"}})"}},
       "原生控制响应版本不匹配"},
      {{{"text", R"({"ok":true,"response":{"schema":1e0,"outcome":"accepted"}})"}},
       "原生控制响应版本不匹配"},
      {{{"text", R"({"ok":true,"response":{"schema":"1","outcome":"accepted"}})"}},
       "原生控制响应版本不匹配"},
      {{{"text", R"({"ok":true,"response":{"schema":2,"outcome":"accepted"}})"}},
       "原生控制响应版本不匹配"},
      {{{"text", R"({"ok":true,"response":{"schema":1}})"}}, "原生控制响应版本不匹配"},
      {{{"text", R"({"ok":true,"response":{"schema":1,"outcome":3}})"}}, "原生控制响应版本不匹配"},
      {{{"text", R"({"ok":true})"}}, "原生控制没有返回状态"},
      {{{"text", R"({"ok":true,"response":[]})"}}, "原生控制没有返回状态"},
      {{{"text", R"({"ok":"true","message":"宿主说明"})"}}, "宿主说明"},
      {{{"text", R"({"ok":false,"message":""})"}}, ""},
      {{{"text", R"({"ok":false})"}}, "系统保护宿主尚未就绪"},
      {{{"text", R"({"ok":false,"message":5})"}}, "系统保护宿主尚未就绪"},
      {{{"text", R"([{"ok":true}])"}}, "系统保护宿主尚未就绪"},
      {{{"text", R"({"ok":true,"response":)"}}, "原生控制响应格式无效"},
      {{{"text", ""}}, "原生控制响应格式无效"},
      {{{"text", R"({"ok":true,"response":{"schema":1,"outcome":"accepted","x":)" +
                     std::string(16'000, '[') + std::string(16'000, ']') + "}}"}},
       "原生控制响应格式无效"},
      {{{"reply", "null"}}, "原生控制没有返回结果"},
      {{{"message", "宿主尚在启动"}}, "宿主尚在启动"},
  };
  for (const auto& c : cases) {
    // Truncated to 120 characters because the nesting case's fault is over 32,000 bytes long.
    SCOPED_TRACE(c.fault.dump().substr(0, 120));
    answer_heartbeat_with(c.fault);
    auto response = heartbeat();
    if (!c.failure) {
      ASSERT_TRUE(response) << response.error();
      // On success the result is the response object itself, so its schema is read straight from
      // it.
      EXPECT_EQ(response->value("schema", 0), 1);
    } else {
      ASSERT_FALSE(response);
      // Errors are compared exactly, so the ok:false case with an empty message expects an empty
      // error, not the fixed fallback.
      EXPECT_EQ(response.error(), *c.failure);
    }
  }
  // Placed after the loop so that every reply, including failed ones, is counted.
  expect_every_reply_freed_once();
  // The "reply": "null" case makes the library return NULL without allocating, which is why one
  // case is subtracted.
  EXPECT_EQ(reply_counters().value("allocations", 0), std::size(cases) - 1);  // one was NULL
}

// The ok wrapper is removed, but unknown members and a null member inside the response come back
// unchanged.
TEST_F(ControlNativeCall, AnswersTheResponseObjectAsReceived) {
  answer_heartbeat_with(
      {{"text",
        R"({"ok":true,"response":{"schema":1,"outcome":"accepted","observation":{"phase":"x"},"more":null}})"}});
  auto response = heartbeat();
  ASSERT_TRUE(response) << response.error();
  EXPECT_EQ(
      *response,
      json::parse(R"({"schema":1,"outcome":"accepted","observation":{"phase":"x"},"more":null})"));
}

TEST_F(ControlNativeCall, ReplacesInvalidUtf8InTheReply) {
  // Served from a file so that the raw bytes, which are not valid UTF-8, reach the client as they
  // are.
  fs::path reply = folder_.path() / "reply.bin";
  // "\xff" is an invalid byte and "\xe4\xb8" an unfinished three-byte sequence. The literal is
  // split so that "B" is not read as another hex digit of the escape.
  write_file(reply,
             "{\"ok\":false,\"message\":\"A\xff"
             "B\xe4\xb8\"}");
  answer_heartbeat_with({{"file", reply.string()}});
  auto response = heartbeat();
  ASSERT_FALSE(response);
  // Each bad sequence becomes one U+FFFD (EF BF BD), and the surrounding text is kept.
  EXPECT_EQ(response.error(),
            "A\xEF\xBF\xBD"
            "B\xEF\xBF\xBD");
  expect_every_reply_freed_once();
}

TEST_F(ControlNativeCall, SendsCompactSortedRequestsUpToTheLimit) {
  // {"a":"…","operation":"heartbeat"} padded to the limit, and one byte over it.
  std::string frame = json{{"a", ""}, {"operation", "heartbeat"}}.dump();
  // The padding is the limit minus the frame's size, so once "a" holds it the dump is exactly
  // kMaxRequestBytes.
  std::string padding(kMaxRequestBytes - frame.size(), 'p');
  // The keys are given out of order; the check below that the text starts with "a" shows the
  // request is written with sorted keys.
  json request = {{"operation", "heartbeat"}, {"a", padding}};

  ASSERT_TRUE(native_call(*native_, request));
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].size(), kMaxRequestBytes);
  EXPECT_TRUE(requests()[0].starts_with(R"({"a":"ppp)"));

  // One more byte takes the request one past the limit.
  request["a"] = padding + "p";
  auto over = native_call(*native_, request);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error(), "控制请求过长");
  // A lone 0xff byte is not valid UTF-8, so encoding the request fails before any size check
  // matters.
  auto unencodable = native_call(*native_, {{"operation", "heartbeat"}, {"a", "\xff"}});
  ASSERT_FALSE(unencodable);
  EXPECT_EQ(unencodable.error(), "控制请求编码失败");
  // Neither refused request reached the library; only the first, in-limit request was recorded.
  EXPECT_EQ(requests().size(), 1u);
}

}  // namespace
}  // namespace quorl::control::testing

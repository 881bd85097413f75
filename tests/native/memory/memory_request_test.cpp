/*
 * Checks the request protocol between the client and the memory service. It covers how request
 * lines are numbered and serialised, the size limit, which reply lines are accepted, and how
 * events are passed on. It also checks how many requests may wait at once and what waiting
 * requests get when the service ends. Each test scripts the service's answers per method through
 * write_control, then compares the client's results with the lines the service logged. The
 * service's "{id}" placeholder lets a scripted line carry the current request's identifier.
 */
#include <signal.h>

#include <future>
#include <string>
#include <vector>

#include "common/ready_within.h"
#include "memory/app_lock_state.h"
#include "memory/memory_messages.h"
#include "memory/memory_request.h"
#include "memory/memory_stop.h"
#include "memory_fixture.h"
#include "volume/vault_state.h"

namespace quorl::memory::testing {
namespace {

// Held as a std::string so it compares directly with an error text.
const std::string kClosed(kServiceClosed);

// Collects the "id" of each received request, in order, as a JSON array, ready to compare with
// text like "[1,3]".
json ids_of(const std::vector<json>& requests) {
  json ids = json::array();
  for (const auto& request : requests) ids.push_back(request["id"]);
  return ids;
}

using MemoryRequestTest = MemoryTest;

TEST_F(MemoryRequestTest, IdentifiersCountPerProcessAndLinesHaveSortedKeys) {
  // "quit" makes the service exit with status 0 as soon as it reads the request.
  write_control({{"methods", {{"quit", {{"exit", 0}}}}}});

  auto first = request("echo");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ(*first, json::array());
  // Keys are given out of order at two levels; the line sent must sort both levels.
  auto second = request("echo", json::array({{{"b", 1}, {"a", {{"d", 2}, {"c", "字"}}}}}));
  ASSERT_TRUE(second) << second.error();
  EXPECT_EQ(*second, json::parse(R"([{"a":{"c":"字","d":2},"b":1}])"));

  // The service ends on its own; the request it took with it fails with the closed message.
  auto quit = request("quit");
  EXPECT_EQ(quit.error(), kClosed);
  ASSERT_TRUE(eventually([&] { return count_events("memory-disconnected") == 1; }));
  ASSERT_TRUE(eventually([&] { return process_ended(last_pid()); }));

  auto after_restart = request("echo");
  ASSERT_TRUE(after_restart) << after_restart.error();
  EXPECT_EQ(launches().size(), 2u);

  // Three lines from the first process, with identifiers 1 to 3, then one from the second, which
  // starts again at 1. Keys appear as args, id, method, and the non-ASCII text is written as it
  // is.
  auto lines = received_lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], R"({"args":[],"id":1,"method":"echo"})");
  EXPECT_EQ(lines[1], R"({"args":[{"a":{"c":"字","d":2},"b":1}],"id":2,"method":"echo"})");
  EXPECT_EQ(lines[2], R"({"args":[],"id":3,"method":"quit"})");
  EXPECT_EQ(lines[3], R"({"args":[],"id":1,"method":"echo"})");
}

TEST_F(MemoryRequestTest, AppLockStateStartsTheServiceAndDropsTheAnswer) {
  // The service is started for this call, and no later read of its answer is involved.
  send_app_lock_state(*app_, *memory_);
  ASSERT_EQ(launches().size(), 1u);
  EXPECT_EQ(received_lines(),
            std::vector<std::string>{R"({"args":[],"id":1,"method":"appLockState"})"});
}

TEST_F(MemoryRequestTest, RequestLineLimitIsSixteenMebibytesAndRefusalsUseTheirIdentifier) {
  const std::size_t limit = kMaxRequestBytes;
  ASSERT_EQ(limit, 16'777'216u);
  // Pads a one-string request so that its serialised line is exactly size bytes. The identifier is
  // part of the line, so its digits are counted too.
  auto padding_for = [&](std::uint64_t id, std::size_t size) {
    auto empty = json{{"args", json::array({""})}, {"id", id}, {"method", "echo"}}.dump();
    return std::string(size - empty.size(), 'x');
  };

  auto exact_padding = padding_for(1, limit);
  auto exact = request("echo", json::array({exact_padding}));
  ASSERT_TRUE(exact) << exact.error();
  EXPECT_EQ(*exact, json::array({exact_padding}));
  // This request uses identifier 2; being over the limit, it is refused without being written.
  auto over = request("echo", json::array({padding_for(2, limit + 1)}));
  EXPECT_EQ(over.error(), std::string(kRequestTooLarge));
  // The refused request used up identifier 2, so this one goes out as 3.
  auto next = request("echo");
  ASSERT_TRUE(next) << next.error();

  auto received = received_requests();
  ASSERT_EQ(received.size(), 2u);
  std::vector<std::size_t> sizes;
  for (auto& entry : log_entries())
    if (entry.contains("received")) sizes.push_back(entry["received"]["bytes"]);
  // 34 is the length of {"args":[],"id":3,"method":"echo"}. The logged size counts no line feed,
  // matching the exact-limit line of limit bytes.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{limit, 34}));
  EXPECT_EQ(ids_of(received), json::parse("[1,3]"));
}

// Each method writes the lines of its row; a row whose first lines must be ignored ends
// with a real reply, so nothing here waits for a timeout.
struct ReplyCase {
  // The lines the method's reply writes; exactly one of result and error is expected.
  std::string name;
  std::vector<std::string> lines;
  std::optional<json> result;
  std::optional<std::string> error;
};

TEST_F(MemoryRequestTest, ReplyRules) {
  // A valid reply that ends every row whose first line must be ignored.
  const std::string fallback = R"({"id":{id},"result":"fallback"})";
  // The rules: a string error wins over a result, and an empty string error is still an error. An
  // id alone gives null, and a non-string error is ignored. The id must be a non-negative whole
  // number within 64 bits and must belong to a waiting request. Ready lines, lines nested too deep
  // and non-objects are skipped, and only the first reply to an id counts.
  const std::vector<ReplyCase> cases = {
      {"errorWinsOverResult", {R"({"id":{id},"error":"x","result":1})"}, {}, "x"},
      {"emptyErrorText", {R"({"id":{id},"error":""})"}, {}, ""},
      {"idAloneIsNull", {R"({"id":{id}})"}, json(nullptr), {}},
      {"resultPassesUnchanged",
       {R"({"id":{id},"result":{"z":[1,2.5,"s",null,true],"a":{}}})"},
       json::parse(R"({"a":{},"z":[1,2.5,"s",null,true]})"),
       {}},
      {"nonStringErrorIsNoFailure", {R"({"id":{id},"error":7,"result":2})"}, json(2), {}},
      {"whitespaceAndCarriageReturn", {" \t{\"id\":{id},\"result\":\"cr\"} \r"}, json("cr"), {}},
      {"stringIdIgnored", {R"({"id":"{id}","result":1})", fallback}, json("fallback"), {}},
      {"fractionIdIgnored", {R"({"id":{id}.0,"result":1})", fallback}, json("fallback"), {}},
      {"negativeIdIgnored", {R"({"id":-1,"result":1})", fallback}, json("fallback"), {}},
      {"idBeyond64BitsIgnored",
       {R"({"id":18446744073709551616,"result":1})", fallback},
       json("fallback"),
       {}},
      {"unknownIdIgnored", {R"({"id":987654,"result":1})", fallback}, json("fallback"), {}},
      {"readyLineIsNoReply",
       {R"({"ready":true,"id":{id},"result":1})", fallback},
       json("fallback"),
       {}},
      {"nestedPastTheDepthLimitIgnored",
       {R"({"id":{id},"result":)" + std::string(100'000, '[') + std::string(100'000, ']') + "}",
        fallback},
       json("fallback"),
       {}},
      {"notObjectsIgnored", {"[1,2]", "\"text\"", "not json", "", fallback}, json("fallback"), {}},
      {"replyTakesPrecedenceOverEvent", {R"({"id":{id},"event":"lock","result":3})"}, json(3), {}},
      {"secondReplyIgnored",
       {R"({"id":{id},"result":1})", R"({"id":{id},"result":2})"},
       json(1),
       {}},
  };
  // Every row becomes a method of one control, so all rows run in a single process.
  json methods = json::object();
  for (const auto& row : cases) methods[row.name] = {{"lines", row.lines}};
  write_control({{"methods", methods}});

  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    auto answer = request(row.name);
    if (row.error) {
      ASSERT_FALSE(answer);
      EXPECT_EQ(answer.error(), *row.error);
    } else {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(*answer, *row.result);
    }
  }
  // The reply that also named "lock" produced no event.
  EXPECT_EQ(count_events("memory-lock"), 0u);
  // No ignored line ended the service.
  EXPECT_EQ(launches().size(), 1u);
}

TEST_F(MemoryRequestTest, EventsGoToTheMainWindowOnly) {
  // Only the first two lines become events. The line that also carries an error and the line with
  // a numeric event name produce none.
  write_control({{"methods",
                  {{"notify",
                    {{"lines",
                      {R"({"event":"lock","payload":{"a":1}})", R"({"event":"change"})",
                       R"({"event":"other","error":"x"})", R"({"event":7,"payload":1})",
                       R"({"id":{id},"result":"done"})"}}}}}}});
  ASSERT_TRUE(request("notify"));

  // Exactly two events, each named "memory-" plus the service's name and sent to "main". A missing
  // payload becomes null.
  auto events = app_->events();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].window, "main");
  EXPECT_EQ(events[0].name, "memory-lock");
  EXPECT_EQ(events[0].payload, json::parse(R"({"a":1})"));
  EXPECT_EQ(events[1].window, "main");
  EXPECT_EQ(events[1].name, "memory-change");
  EXPECT_EQ(events[1].payload, json(nullptr));

  // {"event":"other","error":"x"} did not become the text the next end is reported with.
  write_control({});
  // Retried until the stop succeeds; its end is then reported once, with no error text.
  ASSERT_TRUE(eventually([&] { return stop_memory_service(*memory_).has_value(); }));
  ASSERT_TRUE(eventually([&] { return count_events("memory-disconnected") == 1; }));
  EXPECT_EQ(app_->events().back().payload, json(nullptr));
  EXPECT_EQ(app_->events().back().window, "main");
}

TEST_F(MemoryRequestTest, ServiceEndingFailsEveryWaitingRequestWithTheLastErrorText) {
  // "crash" writes three error lines and exits with 1. The second line's string id makes it no
  // reply, and its text is the one all waiting requests get. The event line's error does not
  // replace it.
  write_control({{"methods",
                  {{"wait", {{"hold", true}}},
                   {"crash",
                    {{"lines",
                      {R"({"error":"first"})", R"({"id":"{id}","error":"最后的说明"})",
                       R"({"event":"other","error":"not this"})"}},
                     {"exit", 1}}}}}});
  auto first = std::async(std::launch::async, [&] { return request("wait"); });
  auto second = std::async(std::launch::async, [&] { return request("wait"); });
  // Both held requests must be waiting before the crash.
  ASSERT_TRUE(eventually([&] { return received_lines().size() == 2; }));

  auto crash = request("crash");
  EXPECT_EQ(crash.error(), "最后的说明");
  ASSERT_TRUE(test::ready_within(first));
  EXPECT_EQ(first.get().error(), "最后的说明");
  EXPECT_EQ(second.get().error(), "最后的说明");
  ASSERT_TRUE(eventually([&] { return count_events("memory-disconnected") == 1; }));
  ASSERT_TRUE(eventually([&] { return process_ended(last_pid()); }));

  // The next request starts a new process, which counts from 1 again.
  ASSERT_TRUE(request("echo"));
  EXPECT_EQ(launches().size(), 2u);
  // The new process counts from 1 again, and the crash was reported only once.
  EXPECT_EQ(received_requests().back()["id"], 1);
  EXPECT_EQ(count_events("memory-disconnected"), 1u);
}

TEST_F(MemoryRequestTest, ThirtyTwoRequestsMayWaitAndRepliesMayComeInAnyOrder) {
  write_control({{"methods", {{"wait", {{"hold", true}, {"result", "done"}}}}}});
  // Each future runs its own request, so all 32 can wait at the same time.
  std::vector<std::future<Result<json>>> waiting;
  for (int i = 0; i < 32; ++i)
    waiting.push_back(
        std::async(std::launch::async, [&, i] { return request("wait", json::array({i})); }));
  ASSERT_TRUE(eventually([&] { return received_lines().size() == 32; }));

  auto refused = request("echo");
  // With 32 requests waiting, a 33rd is refused.
  EXPECT_EQ(refused.error(), std::string(kServiceBusy));

  // The stand-in answers the held requests newest first.
  ASSERT_EQ(::kill(last_pid(), SIGUSR1), 0);
  for (auto& reply : waiting) {
    ASSERT_TRUE(test::ready_within(reply));
    auto answer = reply.get();
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ(*answer, "done");
  }
  ASSERT_TRUE(request("echo"));
  // The held requests used 1 to 32 and the refused one used 33, so the next is 34.
  EXPECT_EQ(received_requests().back()["id"], 34);
}

TEST_F(MemoryRequestTest, ReplyAfterTheRequestGaveUpIsIgnored) {
  // The client stops waiting after 2s while the service keeps holding the request.
  use_options({.ready_wait = 20s, .reply_wait = 2s, .stop_wait = 20s, .stop_poll = 10ms});
  write_control({{"methods", {{"wait", {{"hold", true}}}}}});

  auto gave_up = request("wait");
  EXPECT_EQ(gave_up.error(), std::string(kNoTimelyReply));
  // The late reply is in the pipe before the next request goes out.
  ASSERT_EQ(::kill(last_pid(), SIGUSR1), 0);
  // Wait until the service logs the release, so that the late reply to identifier 1 is already in
  // the pipe.
  ASSERT_TRUE(eventually([&] {
    for (auto& entry : log_entries())
      if (entry.contains("released")) return true;
    return false;
  }));

  // The late reply names identifier 1, which no longer waits, so it is skipped and this request
  // gets its own answer under identifier 2.
  auto next = request("echo", json::array({"mine"}));
  ASSERT_TRUE(next) << next.error();
  EXPECT_EQ(*next, json::array({"mine"}));
  EXPECT_EQ(ids_of(received_requests()), json::parse("[1,2]"));
}

}  // namespace
}  // namespace quorl::memory::testing

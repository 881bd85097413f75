/*
 * Tests invoke_dispatch over tables whose bodies echo what Args gave them, through a HeadlessApp
 * whose handler dispatches on the fixture's table. A table-driven test fixes the exact error texts
 * for wrong kinds, missing keys and unknown commands. Other tests check threading: synchronous
 * bodies run one at a time on a single worker other than the caller's, and asynchronous ones run
 * alongside and reply as they finish. An exception thrown by a body becomes a failure reply, and
 * reply() turns Results into JSON or their message.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "app/dispatch.h"
#include "common/ready_within.h"
#include "framework/headless/headless_app.h"

namespace quorl::app {
namespace {

using fw::HeadlessApp;

// A table whose bodies echo what they took, so the reply shows the arguments' values.
CommandTable echo_table() {
  CommandTable table;
  table.add({"node_add", Run::Sync, [](Args& args) -> fw::Reply {
               auto name = args.text("name");
               auto port = args.text("port");
               // All arguments are taken before ok() is checked once. The error keeps the first
               // key that failed, as the empty-object case naming name rather than port shows.
               if (!args.ok()) return fail(args.error());
               return json{name, port};
             }});
  table.add({"start_environment", Run::Async, [](Args& args) -> fw::Reply {
               auto id = args.text("id");
               // An absent key or null gives no value, while any other non-text kind fails.
               auto open = args.optional_text("open");
               if (!args.ok()) return fail(args.error());
               return json{id, open ? json(*open) : json(nullptr)};
             }});
  table.add({"vault_open", Run::Async, [](Args& args) -> fw::Reply {
               // Any JSON value is taken, null included, but the key must be present.
               auto proof = args.value("proof");
               auto enroll = args.flag("enroll");
               if (!args.ok()) return fail(args.error());
               return json{proof, enroll};
             }});
  table.add({"memory_call", Run::Async, [](Args& args) -> fw::Reply {
               auto method = args.text("method");
               // Only a JSON array is taken; an object is refused as a map.
               auto list = args.array("args");
               if (!args.ok()) return fail(args.error());
               // window() is the calling window's label, "main" for every call of this fixture.
               return json{method, list, args.window()};
             }});
  return table;
}

class DispatchTest : public ::testing::Test {
 protected:
  // The handler reads table_ only at call time, so tests may add commands after construction.
  DispatchTest() : app_(HeadlessApp::Options{}), table_(echo_table()) {
    app_.set_handler(
        [this](fw::Request&& request) { return invoke_dispatch(table_, std::move(request)); });
  }
  fw::Reply call(std::string command, json args) {
    return app_.call("main", std::move(command), std::move(args));
  }
  HeadlessApp app_;
  CommandTable table_;
};

struct Case {
  std::string command;
  json args;
  Result<json> reply;
};

TEST_F(DispatchTest, TakesArgumentsByKindOrRefusesWithTheBridgeText) {
  const std::string port_prefix = "invalid args `port` for command `node_add`: ";
  // Numbers are shown in their shortest form: 2.0 keeps its point, 1e300 keeps its exponent.
  // 18446744073709551616 is one past the largest unsigned 64-bit value, so the parser stores it as
  // a floating point number, shown as 1.8446744073709552e19. Arguments that are an array or a
  // string have no keys, so the first key is reported missing. Command names must match exactly,
  // case and spaces included.
  const Case cases[] = {
      {"node_add", {{"name", "n"}, {"port", "8080"}, {"extra", 1}}, json{"n", "8080"}},
      {"node_add", {{"name", ""}, {"port", ""}}, json{"", ""}},
      {"node_add",
       {{"name", "n"}, {"port", 8080}},
       fail(port_prefix + "invalid type: integer `8080`, expected a string")},
      {"node_add",
       {{"name", "n"}, {"port", -1}},
       fail(port_prefix + "invalid type: integer `-1`, expected a string")},
      {"node_add",
       {{"name", "n"}, {"port", 1.5}},
       fail(port_prefix + "invalid type: floating point `1.5`, expected a string")},
      {"node_add",
       {{"name", "n"}, {"port", 2.0}},
       fail(port_prefix + "invalid type: floating point `2.0`, expected a string")},
      // Far from 1, the shortest digits with a power of ten.
      {"node_add",
       {{"name", "n"}, {"port", 1e300}},
       fail(port_prefix + "invalid type: floating point `1e300`, expected a string")},
      {"node_add",
       {{"name", "n"}, {"port", json::parse("18446744073709551616")}},
       fail(port_prefix +
            "invalid type: floating point `1.8446744073709552e19`, expected a string")},
      {"node_add",
       {{"name", "n"}, {"port", -1.5e-7}},
       fail(port_prefix + "invalid type: floating point `-1.5e-7`, expected a string")},
      {"node_add",
       {{"name", "n"}, {"port", 0.001}},
       fail(port_prefix + "invalid type: floating point `0.001`, expected a string")},
      {"node_add",
       {{"name", "n"}, {"port", nullptr}},
       fail(port_prefix + "invalid type: null, expected a string")},
      {"node_add",
       {{"name", "n"}, {"port", true}},
       fail(port_prefix + "invalid type: boolean `true`, expected a string")},
      {"node_add",
       {{"name", "n"}, {"port", json::array()}},
       fail(port_prefix + "invalid type: sequence, expected a string")},
      {"node_add",
       {{"name", "n"}, {"port", json::object()}},
       fail(port_prefix + "invalid type: map, expected a string")},
      // The first argument that cannot be taken ends the call.
      {"node_add", json::object(),
       fail("invalid args `name` for command `node_add`: command node_add missing required key "
            "name")},
      {"node_add", json::array({"n", "1"}),
       fail("invalid args `name` for command `node_add`: command node_add missing required key "
            "name")},
      {"node_add", "text",
       fail("invalid args `name` for command `node_add`: command node_add missing required key "
            "name")},
      {"start_environment", {{"id", "e"}}, json{"e", nullptr}},
      {"start_environment", {{"id", "e"}, {"open", nullptr}}, json{"e", nullptr}},
      {"start_environment", {{"id", "e"}, {"open", "x"}}, json{"e", "x"}},
      {"start_environment",
       {{"id", "e"}, {"open", 3}},
       fail("invalid args `open` for command `start_environment`: invalid type: integer `3`, "
            "expected a string")},
      {"vault_open", {{"proof", nullptr}, {"enroll", false}}, json{nullptr, false}},
      {"vault_open",
       {{"proof", {{"a", 1}}}, {"enroll", "true"}},
       fail("invalid args `enroll` for command `vault_open`: invalid type: string \"true\", "
            "expected a boolean")},
      // A text is shown quoted, its quotes, backslashes and control characters escaped.
      {"vault_open",
       {{"proof", nullptr}, {"enroll", "say \"hi\"\\\n\r\t\x01\x1f\x7f字"}},
       fail(R"(invalid args `enroll` for command `vault_open`: invalid type: string )"
            R"("say \"hi\"\\\n\r\t\u{1}\u{1f}\u{7f}字", expected a boolean)")},
      {"vault_open",
       {{"enroll", true}},
       fail("invalid args `proof` for command `vault_open`: command vault_open missing required "
            "key proof")},
      {"memory_call",
       {{"method", "m"}, {"args", {1, "two", nullptr}}},
       json{"m", {1, "two", nullptr}, "main"}},
      {"memory_call",
       {{"method", "m"}, {"args", {{"k", "v"}}}},
       fail("invalid args `args` for command `memory_call`: invalid type: map, expected a "
            "sequence")},
      {"State", json::object(), fail("Command State not found")},
      {"node_add ", json::object(), fail("Command node_add  not found")},
  };
  for (const auto& c : cases) {
    // Any failure names the command and arguments of its case.
    SCOPED_TRACE(c.command + " " + c.args.dump());
    EXPECT_EQ(call(c.command, c.args), c.reply);
  }
}

TEST_F(DispatchTest, SynchronousCommandsRunInOrderOnOneWorkerNeverOnTheDeliveringThread) {
  constexpr auto kLimit = std::chrono::seconds(30);
  std::mutex mutex;
  std::vector<std::string> order;
  std::set<std::thread::id> sync_threads;
  auto record = [&](std::string name) {
    std::lock_guard lock(mutex);
    order.push_back(std::move(name));
    sync_threads.insert(std::this_thread::get_id());
  };
  // The first synchronous command waits like a core program that never ends.
  std::promise<void> release;
  // The shared future is copied into the body so that it can wait until the test releases it.
  auto may_end = release.get_future().share();
  table_.add({"env_edit", Run::Sync, [&, may_end](Args&) -> fw::Reply {
                record("env_edit");
                may_end.wait();
                return json("ended");
              }});
  table_.add({"open_folder", Run::Sync, [&](Args&) -> fw::Reply {
                record("open_folder");
                return json(nullptr);
              }});
  table_.add({"state", Run::Async, [](Args&) -> fw::Reply { return json("state"); }});

  // Delivering a request never waits for its body, so the thread that delivers (the window's)
  // stays free.
  auto delivered =
      std::async(std::launch::async, [&] { return app_.invoke("main", "env_edit", {}); });
  ASSERT_EQ(delivered.wait_for(kLimit), std::future_status::ready)
      << "delivering waited for the body";
  auto hung = delivered.get();
  // This waits behind env_edit on the synchronous worker.
  auto queued = app_.invoke("main", "open_folder", {});
  auto other = app_.invoke("main", "state", {});
  ASSERT_EQ(other.wait_for(kLimit), std::future_status::ready) << "asynchronous commands go on";
  EXPECT_EQ(other.get(), json("state"));
  // A zero wait only checks readiness now: the queued command has not run while env_edit blocks.
  EXPECT_EQ(queued.wait_for(std::chrono::seconds(0)), std::future_status::timeout)
      << "a synchronous command waits for the one before it";

  release.set_value();
  ASSERT_EQ(hung.wait_for(kLimit), std::future_status::ready);
  EXPECT_EQ(hung.get(), json("ended"));
  ASSERT_EQ(queued.wait_for(kLimit), std::future_status::ready);
  EXPECT_EQ(queued.get(), json(nullptr));
  EXPECT_EQ(order, (std::vector<std::string>{"env_edit", "open_folder"}));
  // Both synchronous bodies ran on one thread, and that thread is not the test's.
  EXPECT_EQ(sync_threads.size(), 1u);
  EXPECT_FALSE(sync_threads.contains(std::this_thread::get_id()));
}

TEST_F(DispatchTest, AsynchronousRepliesArriveInTheOrderCommandsFinish) {
  std::promise<void> release_first;
  auto first_may_end = release_first.get_future().share();
  // The first command blocks until released, so the second one's reply must arrive first.
  table_.add({"account_login", Run::Async, [first_may_end](Args&) -> fw::Reply {
                first_may_end.wait();
                return json("first");
              }});
  table_.add({"account_status", Run::Async, [](Args&) -> fw::Reply { return json("second"); }});
  auto first = app_.invoke("main", "account_login", json::object());
  auto second = app_.invoke("main", "account_status", json::object());
  EXPECT_EQ(second.get(), json("second"));
  EXPECT_EQ(first.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
  release_first.set_value();
  ASSERT_TRUE(test::ready_within(first));
  EXPECT_EQ(first.get(), json("first"));
}

TEST_F(DispatchTest, AnExceptionEscapingABodyBecomesItsReply) {
  for (auto run : {Run::Sync, Run::Async}) {
    table_.add({"env_copy", run, [](Args&) -> fw::Reply { throw std::runtime_error("boom"); }});
    // In both modes the reply is the fixed message holding the command name and the exception's
    // text.
    EXPECT_EQ(call("env_copy", json::object()), fw::Reply(fail("命令 env_copy 意外中止：boom")));
  }
}

TEST(ReplyConversion, TurnsResultsIntoJsonOrTheirMessage) {
  EXPECT_EQ(reply(Result<std::string>("text")), json("text"));
  // An empty Status becomes null, and a Result of bool becomes that boolean.
  EXPECT_EQ(reply(Status()), json(nullptr));
  EXPECT_EQ(reply(Result<bool>(false)), json(false));
  EXPECT_EQ(reply(Result<std::string>(fail("消息"))), fw::Reply(fail("消息")));
}

}  // namespace
}  // namespace quorl::app

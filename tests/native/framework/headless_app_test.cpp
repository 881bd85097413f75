/*
 * Exercises the headless back end, which answers page requests without a real window. A handler
 * set by the test takes each request and may answer it later. Events, window operations and
 * restart and exit requests are recorded for the test to read back. call returns a request's
 * result directly, while post yields a future of the encoded reply text.
 */
#include "framework/headless/headless_app.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace quorl::fw {
namespace {

using namespace std::chrono_literals;

// Two windows, so a test can tell which one a request came from.
HeadlessApp::Options options() {
  return {.app_data_dir = "/data", .home_dir = "/home", .windows = {"main", "other"}};
}

TEST(HeadlessAppTest, UnknownCommandsAreRefusedTheWayTheFrameworkRefusesThem) {
  HeadlessApp app(options());
  // With no handler set, or with one that returns false, a command is refused with the same
  // not-found message.
  EXPECT_EQ(app.call("main", "state", {}), fail("Command state not found"));
  app.set_handler([](Request&&) { return false; });
  EXPECT_EQ(app.call("main", "nope", {}), fail("Command nope not found"));
}

TEST(HeadlessAppTest, HandlerSeesTheCallAndMayAnswerFromAnotherThread) {
  HeadlessApp app(options());
  app.set_handler([](Request&& request) {
    // The request is moved into a task on the app's runtime and answered there, and call still
    // returns that later answer.
    request.app->runtime().spawn([request = std::move(request)] {
      request.respond(json{{"window", request.window_label}, {"args", request.args}});
    });
    return true;
  });
  auto reply = app.call("other", "echo", {{"k", 1}});
  ASSERT_TRUE(reply) << reply.error();
  EXPECT_EQ(*reply, json({{"window", "other"}, {"args", {{"k", 1}}}}));
}

// The headless back end serves requests through the same bridge as the GTK one: the encoded
// replies are what a page receives.
TEST(HeadlessAppTest, RequestsGoThroughTheSharedBridge) {
  HeadlessApp app(
      {.windows = {"main"}, .permissions = {.grants = {{"plugin:dialog|open", "main"}}}});
  app.set_handler([](Request&& request) {
    if (request.command == "boom") throw std::runtime_error("kaputt");
    if (request.command == "drop") return true;  // taken, never answered
    if (request.command != "echo") return false;
    request.respond(request.args);
    return true;
  });
  struct Case {
    std::string text;
    PageOrigin origin;
    std::string reply;
  };
  // Object arguments come back with sorted keys, and missing ones come back as {}. A foreign page
  // or an ungranted framework command is refused before the handler runs. A thrown exception
  // becomes a failure carrying its message, and a claimed request that is dropped still gets an
  // error.
  const Case cases[] = {
      {R"({"command":"echo","args":{"b":1,"a":2}})", PageOrigin::Own, R"({"value":{"a":2,"b":1}})"},
      {R"({"command":"echo"})", PageOrigin::Own, R"({"value":{}})"},
      {R"({"command":"nope"})", PageOrigin::Own, R"({"error":"Command nope not found"})"},
      {"[1]", PageOrigin::Own, R"({"error":"invalid page request: not a JSON object"})"},
      {R"({"command":"echo"})", PageOrigin::Foreign,
       R"({"error":"Command echo not allowed: the page is not the application's"})"},
      {R"({"command":"core:window|close"})", PageOrigin::Own,
       R"({"error":"Command core:window|close not allowed for window main"})"},
      // Granted, but this back end has no native dialog.
      {R"({"command":"plugin:dialog|open","args":{}})", PageOrigin::Own,
       R"({"error":"Command plugin:dialog|open not found"})"},
      {R"({"command":"boom"})", PageOrigin::Own, R"({"error":"Command boom failed: kaputt"})"},
      {R"({"command":"drop"})", PageOrigin::Own,
       R"({"error":"Command drop ended without an answer"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto reply = app.post("main", c.text, c.origin);
    // The bound keeps a request that is never answered from hanging the test.
    ASSERT_EQ(reply.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(reply.get(), c.reply);
  }
}

TEST(HeadlessAppTest, RecordsEventsWindowOperationsAndEndings) {
  HeadlessApp app(options());
  app.emit("session", {{"id", "e"}});
  // emit names no window and is recorded with an empty label. emit_to runs on another thread, so
  // the test waits until both events have arrived.
  std::thread([&] { app.emit_to("main", "memory-lock", true); }).join();
  ASSERT_TRUE(app.wait_for_events(2, 5s));
  auto events = app.events();
  EXPECT_EQ(events[0].window, "");
  EXPECT_EQ(events[0].name, "session");
  EXPECT_EQ(events[1].window, "main");
  EXPECT_EQ(events[1].payload, json(true));

  ASSERT_NE(app.get_window("main"), nullptr);
  EXPECT_EQ(app.get_window("missing"), nullptr);
  auto main = app.get_window("main");
  EXPECT_TRUE(main->show());
  EXPECT_TRUE(main->unminimize());
  EXPECT_TRUE(main->set_focus());
  // Each operation is recorded as label:operation, in call order.
  EXPECT_EQ(app.window_operations(),
            (std::vector<std::string>{"main:show", "main:unminimize", "main:focus"}));

  EXPECT_FALSE(app.restart_requested());
  app.request_restart();
  EXPECT_TRUE(app.wait_for_restart(5s));
  app.request_exit(3);
  EXPECT_EQ(app.exit_code(), 3);
}

}  // namespace
}  // namespace quorl::fw

// The framework's GTK back end end to end: the test application under WebKitWebDriver, on a
// private X server and session bus (see run-under-display).
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <set>
#include <sstream>
#include <thread>

#include "harness/page_calls.h"
#include "harness/webdriver.h"
#include "support/unique_fd.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;

// The test application's path is fixed at build time through QUORL_TEST_APP.
const std::filesystem::path kTestApp = QUORL_TEST_APP;

// Takes env by value and returns the copy with extra's entries set over it, so the caller's map is
// untouched.
std::map<std::string, std::string> with(std::map<std::string, std::string> env,
                                        const std::map<std::string, std::string>& extra) {
  for (const auto& [name, value] : extra) env[name] = value;
  return env;
}

// Waits until `file` holds at least `count` lines containing `text`.
bool wait_for_lines(const std::filesystem::path& file, std::string_view text, int count) {
  // Polls every 50 ms until kWaitLimit. Each pass rereads the whole file and recounts, so count is
  // a total for the file, not new lines since an earlier call. For example, the third navigation
  // attempt passes once three matching lines exist.
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    int found = 0;
    std::istringstream lines(read_file(file));
    // contains yields a bool, so a line adds at most one even when text appears twice in it.
    for (std::string line; std::getline(lines, line);) found += line.contains(text);
    if (found >= count) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// Waits for the client's event log to hold an entry with this "event".
bool wait_for_logged(const ClientSandbox& sandbox, std::string_view event) {
  // Polls the parsed event log every 50 ms until kWaitLimit; entries without an event member never
  // match.
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  while (std::chrono::steady_clock::now() < deadline) {
    for (const auto& entry : sandbox.events())
      if (entry.value("event", "") == event) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

class FrameworkE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sandbox_.root().empty());
    // LANGUAGE lists zh_CN before fr_FR while LANG names en_US; the locale check below expects
    // zh-cn from the first LANGUAGE entry.
    auto driver = WebDriver::start(
        {.binary = kTestApp,
         .env = with(sandbox_.env(), {{"LANGUAGE", "zh_CN:fr_FR"}, {"LANG", "en_US.UTF-8"}}),
         .driver_log = sandbox_.driver_log()});
    ASSERT_TRUE(driver) << driver.error();
    driver_ = std::move(*driver);
    auto ready = wait_for_page_api(*driver_);
    // When the page API never appears, set-up fails with the driver log attached.
    ASSERT_TRUE(ready) << ready.error() << "\n" << read_file(sandbox_.driver_log());
  }

  // A failing script is recorded as a test failure and yields null, so the test still reaches its
  // other checks.
  json page(std::string_view script) {
    auto value = driver_->execute(script);
    EXPECT_TRUE(value) << value.error();
    return value ? *value : json();
  }

  // A failed invoke is recorded as a failure and yields a default InvokeOutcome.
  InvokeOutcome call(std::string_view command, json args = json::object()) {
    auto outcome = invoke(*driver_, command, std::move(args));
    EXPECT_TRUE(outcome) << outcome.error();
    return outcome ? *outcome : InvokeOutcome{};
  }

  ClientSandbox sandbox_;
  std::unique_ptr<WebDriver> driver_;
};

TEST_F(FrameworkE2E, ServesTheVaultPageUnderItsPolicy) {
  EXPECT_EQ(driver_->current_url().value_or(""), "quorl://localhost/vault.html");
  // The page's own script ran; its inline script was refused by the policy.
  EXPECT_EQ(page("return window.externalRan === true && window.inlineRan === undefined;"), true);
  EXPECT_EQ(page("return [document.contentType, document.characterSet];"),
            json::array({"text/html", "UTF-8"}));

  // fetch_in_page reports status, content type, policy and text for a path fetched from inside the
  // page.
  auto vault = fetch_in_page(*driver_, "/vault");
  ASSERT_TRUE(vault) << vault.error();
  EXPECT_EQ((*vault)["status"], 200);
  EXPECT_EQ((*vault)["contentType"], "text/html; charset=utf-8");
  // Only the page itself carries a policy. Its script-src admits same-origin scripts and one
  // listed hash, which is why the external script ran and the inline one did not.
  EXPECT_EQ((*vault)["policy"],
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "script-src 'self' 'sha256-47DEQpj8HBSa+/TImW+5JCeuQeRkm5NMpJWZG3hSuFU='");
  EXPECT_TRUE((*vault)["text"].get<std::string>().starts_with("<!DOCTYPE html>"));

  auto styles = fetch_in_page(*driver_, "styles/app.css");
  ASSERT_TRUE(styles) << styles.error();
  EXPECT_EQ((*styles)["contentType"], "text/css; charset=utf-8");
  // A stylesheet is served with the right type and no policy at all.
  EXPECT_EQ((*styles)["policy"], nullptr);

  // An unknown path answers 404 rather than making the fetch fail.
  auto missing = fetch_in_page(*driver_, "/missing.png");
  ASSERT_TRUE(missing) << missing.error();
  EXPECT_EQ((*missing)["status"], 404);

  // The process locale reaches the page as its preferred languages (WebKit shows pages only
  // the first).
  EXPECT_EQ(
      page("return [navigator.language, ...navigator.languages].map((l) => l.toLowerCase());"),
      json::array({"zh-cn", "zh-cn"}));

  auto folders = call("folders");
  ASSERT_TRUE(folders.value);
  // appData lies under the sandbox's data folder, named for the application. The executable folder
  // is the test application's own folder, and resources is a Resources folder beside that folder's
  // parent.
  EXPECT_EQ((*folders.value)["appData"],
            (sandbox_.root() / "data" / "com.velun.quorl.frameworktest").string());
  EXPECT_EQ((*folders.value)["executable"], kTestApp.parent_path().string());
  EXPECT_EQ((*folders.value)["resources"],
            (kTestApp.parent_path().parent_path() / "Resources").string());
}

TEST_F(FrameworkE2E, CommandsAnswerThroughTheOneGlobalObject) {
  // Exactly one window property may match quorl in any case, so the page API adds nothing but
  // __QUORL__.
  EXPECT_EQ(page("return Object.getOwnPropertyNames(window).filter((n) => /quorl/i.test(n));"),
            json::array({"__QUORL__"}));
  EXPECT_EQ(page("return typeof window.__QUORL__.dialog.open;"), "function");

  // Non-ASCII text, a fraction, a null and a boolean check that the round trip keeps every JSON
  // type.
  const json value = {{"text", "中文 ✓"}, {"list", {1, 2.5, nullptr, true}}};
  EXPECT_EQ(call("echo", {{"value", value}}).value, value);
  EXPECT_EQ(call("echo_later", {{"value", "from a worker"}}).value, json("from a worker"));
  EXPECT_EQ(call("vault_has_notice").value, json(false));

  struct Refusal {
    std::string_view command;
    json args;
    std::string_view message;
  };
  // Each case reaches a different refusal: an error raised by the command, an unknown command, a
  // handler that ended without answering, a core command that does not exist, one the main window
  // may not use, and arguments that fail validation. Each must give no value and exactly this
  // message.
  const Refusal kRefusals[] = {
      {"fail", {{"message", "请先登录并解锁账号工作区"}}, "请先登录并解锁账号工作区"},
      {"nope", {}, "Command nope not found"},
      {"drop", {}, "Command drop ended without an answer"},
      {"core:window|show", {}, "Command core:window|show not found"},
      {"core:event|emit", {}, "Command core:event|emit not allowed for window main"},
      {"plugin:dialog|open",
       {{"options", {{"multiple", "yes"}}}},
       "invalid args `options` for command `plugin:dialog|open`: `multiple` must be true or false"},
  };
  for (const auto& refusal : kRefusals) {
    auto outcome = call(refusal.command, refusal.args);
    EXPECT_FALSE(outcome.value) << refusal.command;
    EXPECT_EQ(outcome.rejection, json(refusal.message)) << refusal.command;
  }
}

TEST_F(FrameworkE2E, EventsReachTheListenersOfTheirWindowOnly) {
  // emit answers null; window.received records only the events delivered to this window.
  EXPECT_EQ(call("emit", {{"event", "ping"}, {"payload", {{"n", 1}, {"text", "中文"}}}}).value,
            json(nullptr));
  ASSERT_TRUE(driver_->wait_until("return window.received.length === 1;"));
  EXPECT_EQ(page("return window.received[0];"),
            json({{"name", "ping"}, {"payload", {{"n", 1}, {"text", "中文"}}}}));

  // Events are delivered in order, so once the last one is in, the one for another window
  // would have been too.
  page(R"(
    window.pongs = 0;
    const unlisten = window.__QUORL__.listen('pong', () => { window.pongs += 1; });
    unlisten();
    unlisten();
  )");
  // The pong listener was removed, twice without error, so pongs must stay 0. The ping for window
  // "other" must be skipped.
  call("emit", {{"event", "ping"}, {"payload", 2}, {"window", "other"}});
  call("emit", {{"event", "pong"}, {"payload", nullptr}});
  call("emit", {{"event", "ping"}, {"payload", 3}, {"window", "main"}});
  ASSERT_TRUE(driver_->wait_until("return window.received.length >= 2;"));
  // The list must hold exactly the first ping and the ping addressed to main, with payload 2
  // absent.
  EXPECT_EQ(page("return window.received.map((e) => e.payload);"),
            json::array({{{"n", 1}, {"text", "中文"}}, 3}));
  EXPECT_EQ(page("return window.pongs;"), 0);
}

TEST_F(FrameworkE2E, SecondLaunchHandsItsCommandLineToTheRunningInstance) {
  // The window is hidden first, so becoming visible afterwards shows that the hand-off raised it.
  EXPECT_EQ(call("hide").value, json(true));
  ASSERT_TRUE(driver_->wait_until("return document.visibilityState === 'hidden';"));

  // The second launch must exit with status 0 once it has passed its command line on.
  auto status = run_to_end(kTestApp, {"--second", "two words"}, sandbox_.env(), kWaitLimit);
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ(*status, 0);

  ASSERT_TRUE(driver_->wait_until("return window.received.length === 1;"));
  auto handed = page("return window.received[0];");
  EXPECT_EQ(handed["name"], "second-instance");
  // args holds the second launch's argv as given: the program path first, and "two words" kept as
  // one argument. cwd is that launch's working directory, which is this test's.
  EXPECT_EQ(handed["payload"]["args"], json::array({kTestApp.string(), "--second", "two words"}));
  EXPECT_EQ(handed["payload"]["cwd"], std::filesystem::current_path().string());
  EXPECT_TRUE(driver_->wait_until("return document.visibilityState === 'visible';"));
}

TEST_F(FrameworkE2E, PagesOfAnotherOriginGetNoPageApiAndAreRefused) {
  // about:blank is not the application's origin, so the page API must not be injected there.
  ASSERT_TRUE(driver_->execute("window.location.href = 'about:blank';"));
  ASSERT_TRUE(driver_->wait_until(
      "return document.URL === 'about:blank' && document.readyState === 'complete';"));
  EXPECT_EQ(page("return typeof window.__QUORL__;"), "undefined");
  // The message handler is called directly, since the global object is missing. The whole reply
  // must be a JSON error naming the command.
  auto refused = driver_->execute_async(R"(
    const done = arguments[0];
    window.webkit.messageHandlers.quorl.postMessage(JSON.stringify({command: 'echo', args: {}}))
        .then((reply) => done(reply), (error) => done(String(error)));
  )");
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(*refused, R"({"error":"Command echo not allowed: the page is not the application's"})");
}

// A web page on loopback that any browser could load; counts the requests it answers.
class LoopbackSite {
 public:
  // Binding port 0 on loopback lets the system pick a free port, which getsockname reads back. On
  // any failure, port_ stays 0 and no thread runs, so requests() stays 0.
  LoopbackSite() {
    listener_.reset(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (!listener_ || bind(listener_.get(), reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_.get(), 8) != 0 ||
        getsockname(listener_.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  // shutdown makes the blocked accept4 fail, which ends serve so the join can return.
  ~LoopbackSite() {
    if (listener_) shutdown(listener_.get(), SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
  }
  std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
  std::string url() const { return origin() + "/"; }
  int requests() const { return requests_; }

 private:
  void serve() {
    for (;;) {
      // accept4 fails once the listener is shut down, and that ends the loop.
      UniqueFd connection(accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (!connection) return;
      // Counted on accept, before reading, so even a connection that sends nothing counts.
      ++requests_;
      char request[4096];
      (void)!read(connection.get(), request, sizeof request);
      // Content-Length 22 is the exact size of the body: 19 bytes of markup plus three line
      // breaks.
      const std::string_view answer =
          "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: 22\r\n\r\n"
          "<p>another site</p>\n\n\n";
      (void)!write(connection.get(), answer.data(), answer.size());
    }
  }
  UniqueFd listener_;
  int port_ = 0;
  // Atomic because serve updates it on its own thread while the test reads it.
  std::atomic<int> requests_ = 0;
  std::thread thread_;
};

TEST_F(FrameworkE2E, TheWindowStaysOnItsOwnOriginWhateverThePageTries) {
  LoopbackSite site;
  const auto own = driver_->current_url();
  ASSERT_TRUE(own) << own.error();
  const std::string refusal = "refused to take a window to another site: " + site.origin();
  // attempts counts the navigations tried so far, so each pass waits for one more refusal line
  // than the pass before.
  int attempts = 0;
  for (const std::string attempt :
       {"window.location.href = arguments[0];", "window.location.replace(arguments[0]);",
        "window.open(arguments[0], '_self');"}) {
    SCOPED_TRACE(attempt);
    ++attempts;
    // The engine may report the end of a script during which a navigation began as unreadable;
    // what counts is where the window is afterwards.
    (void)driver_->execute("window.stayMark = true; " + attempt, json::array({site.url()}));
    EXPECT_TRUE(wait_for_lines(sandbox_.driver_log(), refusal, attempts))
        << "the client did not refuse the navigation\n"
        << read_file(sandbox_.driver_log());
    // stayMark shows the document was not replaced, and a present __QUORL__ shows the page API
    // survived.
    EXPECT_TRUE(driver_->wait_until(
        "return window.stayMark === true && typeof window.__QUORL__ === 'object';"))
        << "the page was replaced";
    EXPECT_EQ(driver_->current_url().value_or(""), *own);
  }
  // No request reached the site, so each refusal came before any load began.
  EXPECT_EQ(site.requests(), 0) << "the other site was asked for a page";
}

// The X server's list of window titles.
std::string window_titles() {
  // xwininfo -root -tree lists every window with its title in quotes. Any failure gives an empty
  // string, which simply holds no title.
  auto lister = process::spawn({.program = "/usr/bin/xwininfo", .args = {"-root", "-tree"}});
  if (!lister) return {};
  auto listed = process::communicate(*lister, std::nullopt);
  return listed ? listed->stdout_text : std::string();
}

TEST_F(FrameworkE2E, OpenDialogShowsTheNativeChooserAndClosingTheWindowStillEnds) {
  ASSERT_TRUE(driver_->execute(R"(
    window.__QUORL__.dialog.open({title: 'Quorl e2e chooser', directory: true, defaultPath: '/tmp'})
        .then((picked) => { window.picked = picked; });
  )"));
  const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
  // Polls every 50 ms up to kWaitLimit for the quoted title. The expectation below checks again,
  // so a timeout fails the test.
  while (window_titles().find("\"Quorl e2e chooser\"") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  EXPECT_NE(window_titles().find("\"Quorl e2e chooser\""), std::string::npos);
  // The chooser is still open, so the dialog's promise has not settled.
  EXPECT_EQ(page("return window.picked === undefined;"), true);

  // Ending the session closes the window while the chooser is still up; the exit event must be
  // logged all the same.
  ASSERT_TRUE(driver_->end_session());
  EXPECT_TRUE(wait_for_logged(sandbox_, "exit")) << read_file(sandbox_.event_log());
}

TEST_F(FrameworkE2E, ClosingTheLastWindowEndsTheApplicationWithTheExitEventLast) {
  ASSERT_TRUE(driver_->end_session());
  ASSERT_TRUE(wait_for_logged(sandbox_, "exit")) << read_file(sandbox_.event_log());
  std::vector<std::string> order;
  // boot entries are dropped; the rest must be exactly this order, with exit last.
  for (const auto& entry : sandbox_.events())
    if (entry["event"] != "boot") order.push_back(entry["event"]);
  EXPECT_EQ(order, (std::vector<std::string>{"setup", "ready", "exit-requested", "exit"}));
}

// Without the driver: the page stores a value (web storage and IndexedDB) and asks for a restart;
// the fresh image must become the primary instance again (set-up runs), see the stored value, and
// end with the status it asks for.
TEST(FrameworkE2ERestart, RestartReExecutesWithWebStorageKept) {
  ClientSandbox sandbox;
  // The value and the status this scenario asks for come from the test application's restart
  // scenario, selected by QUORL_TEST_SCENARIO.
  auto status = run_to_end(kTestApp, {"--keep-me"},
                           with(sandbox.env(), {{"QUORL_TEST_SCENARIO", "restart"}}), 90s);
  ASSERT_TRUE(status) << status.error() << "\n" << read_file(sandbox.event_log());
  EXPECT_EQ(*status, 7) << read_file(sandbox.event_log());

  std::vector<std::string> order;
  std::vector<json> stored, records;
  std::set<long> pids;
  // Each run logs one boot entry. The first sees nothing stored (null), and the second sees what
  // the first stored before asking for the restart.
  for (const auto& entry : sandbox.events()) {
    order.push_back(entry["event"]);
    if (entry["event"] == "boot") {
      stored.push_back(entry["stored"]);
      records.push_back(entry["record"]);
    }
    // A single pid across both runs shows the restart re-executed the same process.
    pids.insert(entry["pid"].get<long>());
  }
  EXPECT_EQ(order, (std::vector<std::string>{"setup", "ready", "boot", "exit-requested", "exit",
                                             "setup", "ready", "boot", "exit-requested", "exit"}));
  EXPECT_EQ(stored, (std::vector<json>{nullptr, "restarted"}));
  EXPECT_EQ(records, (std::vector<json>{nullptr, "kept"})) << "IndexedDB survives the restart";
  EXPECT_EQ(pids.size(), 1u) << "the restart re-executes the same process";
}

// Each of these is a request to quit: the application ends through its exit event, with the
// status of an ordinary quit.
TEST(FrameworkE2ESignals, TerminationSignalsQuitThroughTheExitEvent) {
  // Each signal gets a fresh sandbox and application, so their event logs never mix.
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(signal));
    ClientSandbox sandbox;
    auto app = start_program(kTestApp, {}, sandbox.env());
    ASSERT_TRUE(app) << app.error();
    // The signal is sent only after ready is logged, so set-up has finished before it arrives.
    ASSERT_TRUE(wait_for_logged(sandbox, "ready")) << read_file(sandbox.event_log());
    ASSERT_EQ(kill(app->pid(), signal), 0);
    auto status = wait_to_end(*app, kWaitLimit);
    ASSERT_TRUE(status) << status.error() << "\n" << read_file(sandbox.event_log());
    // Status 0 and the same four events as an ordinary quit, ending with exit.
    EXPECT_EQ(*status, 0);
    std::vector<std::string> order;
    for (const auto& entry : sandbox.events()) order.push_back(entry["event"]);
    EXPECT_EQ(order, (std::vector<std::string>{"setup", "ready", "exit-requested", "exit"}));
  }
}

}  // namespace
}  // namespace quorl::e2e

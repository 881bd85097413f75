#include "page_app/bench_driver.h"

#include <signal.h>

#include <future>
#include <thread>

#include <httplib.h>

#include "harness/http.h"
#include "harness/process_tree.h"
#include "harness/webdriver.h"

namespace quorl::bench {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDriver = "/usr/bin/WebKitWebDriver";
constexpr int kSessionAttempts = 3;
// How long the driver itself may take to answer at first, and any command once a session is
// there (a page script, a navigation, the end of the session); never part of a result.
constexpr auto kDriverLimit = 60s;
constexpr auto kCommandLimit = 90s;
// How long the programs of an ended session may take to go; never part of a result.
constexpr auto kEndLimit = 20s;
// How much of the driver's log a failed start shows: the last lines say what went wrong.
constexpr std::size_t kLogTail = 4000;

std::string tail_of(const std::filesystem::path& path) {
  std::string whole = e2e::read_file(path);
  return whole.size() > kLogTail ? "…" + whole.substr(whole.size() - kLogTail) : whole;
}

}  // namespace

Result<std::unique_ptr<BenchDriver>> BenchDriver::start(const std::vector<std::string>& env,
                                                        const std::filesystem::path& log,
                                                        std::chrono::seconds session_start_limit) {
  std::unique_ptr<BenchDriver> driver(new BenchDriver(env, log, session_start_limit));
  QUORL_TRY(driver->launch());
  return driver;
}

BenchDriver::~BenchDriver() {
  stop();
}

Status BenchDriver::launch() {
  auto port = e2e::free_loopback_port();
  if (!port) return std::unexpected(port.error());
  auto child = process::spawn({.program = kDriver,
                               .args = {"--host=127.0.0.1", "--port=" + std::to_string(*port)},
                               .env = env_,
                               .output_file = log_});
  if (!child) return fail("cannot start " + std::string(kDriver) + ": " + child.error());
  child_ = std::move(*child);
  port_ = *port;
  const auto deadline = Clock::now() + kDriverLimit;
  while (Clock::now() < deadline) {
    if (auto ended = child_.try_wait(); ended && *ended) return fail("WebKitWebDriver ended early");
    if (command("GET", "/status", nullptr, 5s)) return {};
    std::this_thread::sleep_for(20ms);
  }
  return fail("WebKitWebDriver did not answer on port " + std::to_string(port_));
}

void BenchDriver::stop() {
  session_.clear();
  if (child_.pid() <= 0) return;
  // The driver does not end the program of a session it was still starting.
  for (pid_t left : descendants_of(child_.pid())) ::kill(left, SIGKILL);
  ::kill(child_.pid(), SIGTERM);
  (void)child_.wait();
  child_ = process::Child();
}

Result<std::chrono::system_clock::time_point> BenchDriver::open(
    const std::string& binary, const std::vector<std::string>& args) {
  const json options{{"binary", binary}, {"args", args}};
  const json capabilities{{"alwaysMatch", {{"webkitgtk:browserOptions", options}}}};
  std::string failures;
  for (int attempt = 1; attempt <= kSessionAttempts; ++attempt) {
    Status ready{};
    if (attempt > 1) {
      // The driver may still be waiting for the program of the try that failed.
      stop();
      ready = launch();
    }
    const auto asked = std::chrono::system_clock::now();
    if (ready) ready = new_session(capabilities);
    if (ready) return asked;
    failures += "\n  try " + std::to_string(attempt) + ": " + ready.error();
  }
  return fail("new session for " + binary + ":" + failures + "\nthe driver's log ends with:\n" +
              tail_of(log_));
}

Status BenchDriver::new_session(const json& capabilities) {
  // The driver waits for its program to reach it with no limit of its own, even after the
  // program has ended; so the request runs beside a watch over what the driver started. A
  // program that ends before the watch has seen it waits out the limit instead.
  auto request =
      std::async(std::launch::async, [this, body = json{{"capabilities", capabilities}}] {
        return command("POST", "/session", body, session_start_limit_);
      });
  bool program_seen = false;
  while (request.wait_for(50ms) != std::future_status::ready) {
    const bool running = !descendants_of(pid()).empty();
    if (program_seen && !running) {
      stop();  // closes the connection, which ends the request
      return fail("the program ended before its session started");
    }
    program_seen = program_seen || running;
  }
  auto created = request.get();
  if (!created) return std::unexpected(created.error());
  session_ = created->value("sessionId", std::string());
  if (session_.empty()) return fail("no session id in " + created->dump());
  return {};
}

Status BenchDriver::navigate(const std::string& address) {
  // A browser just started by the driver now and then refuses its first navigation with an
  // "unknown error" that a second request does not meet; try a few times before failing.
  auto went = command("POST", "/session/" + session_ + "/url", {{"url", address}});
  for (int attempt = 1; !went && attempt < 3; ++attempt) {
    std::this_thread::sleep_for(200ms);
    went = command("POST", "/session/" + session_ + "/url", {{"url", address}});
  }
  if (!went) return fail("cannot open " + address + ": " + went.error());
  return {};
}

Status BenchDriver::resize(int width, int height) {
  auto resized = command("POST", "/session/" + session_ + "/window/rect",
                         {{"width", width}, {"height", height}});
  if (!resized) return fail("cannot resize the window: " + resized.error());
  return {};
}

Status BenchDriver::match_viewport(int width, int height) {
  // The window's frame and tool bars take what they take: one try measures it.
  int outer_width = width, outer_height = height;
  for (int attempt = 0; attempt < 3; ++attempt) {
    QUORL_TRY(resize(outer_width, outer_height));
    auto inner = QUORL_TRY(execute("return [innerWidth, innerHeight];"));
    const int inner_width = inner.at(0).get<int>(), inner_height = inner.at(1).get<int>();
    if (inner_width == width && inner_height == height) return {};
    outer_width += width - inner_width;
    outer_height += height - inner_height;
  }
  return fail("the page cannot be made " + std::to_string(width) + "x" + std::to_string(height));
}

Result<BenchDriver::json> BenchDriver::execute(std::string_view script, json args) {
  return command("POST", "/session/" + session_ + "/execute/sync",
                 {{"script", std::string(script)}, {"args", std::move(args)}});
}

void BenchDriver::close() {
  if (!session_.empty()) (void)command("DELETE", "/session/" + session_);
  session_.clear();
  const auto deadline = Clock::now() + kEndLimit;
  while (!descendants_of(pid()).empty() && Clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  for (pid_t left : descendants_of(pid())) ::kill(left, SIGKILL);
}

Result<BenchDriver::json> BenchDriver::command(std::string_view method, std::string_view path,
                                               const json& body) {
  return command(method, path, body, kCommandLimit);
}

Result<BenchDriver::json> BenchDriver::command(std::string_view method, std::string_view path,
                                               const json& body, std::chrono::seconds limit) {
  httplib::Client client("127.0.0.1", port_);
  client.set_connection_timeout(limit);
  client.set_read_timeout(limit);
  client.set_write_timeout(limit);
  const std::string where(path);
  const std::string text = body.is_null() ? "{}" : body.dump();
  const auto sent = Clock::now();
  httplib::Result reply = method == "GET"      ? client.Get(where)
                          : method == "DELETE" ? client.Delete(where)
                                               : client.Post(where, text, "application/json");
  const std::string request = std::string(method) + " " + where;
  if (!reply) {
    if (Clock::now() - sent >= limit)
      return fail(request + ": no answer within " + std::to_string(limit.count()) + " s");
    return fail(request + ": " + httplib::to_string(reply.error()));
  }
  auto parsed = json::parse(reply->body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("value"))
    return fail(request + ": unreadable driver reply: " + reply->body);
  if (reply->status != 200) return fail(parsed["value"].dump());
  return parsed["value"];
}

Result<nlohmann::json> poll_page(const PageScript& page, std::string_view probe,
                                 const nlohmann::json& args, Clock::time_point deadline) {
  std::string last;
  while (Clock::now() < deadline) {
    auto answer = page(probe, args);
    if (answer && answer->is_object()) return *answer;
    last = answer ? answer->dump() : answer.error();
    std::this_thread::sleep_for(1ms);
  }
  return fail("the page never showed what was waited for (last answer: " + last + ")");
}

}  // namespace quorl::bench

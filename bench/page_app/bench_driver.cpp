#include "page_app/bench_driver.h"

#include <signal.h>

#include <thread>

#include "harness/http.h"
#include "harness/process_tree.h"

namespace quorl::bench {
namespace {

using namespace std::chrono_literals;

constexpr const char* kDriver = "/usr/bin/WebKitWebDriver";
// How long the programs of an ended session may take to go; never part of a result.
constexpr auto kEndLimit = 20s;

}  // namespace

Result<std::unique_ptr<BenchDriver>> BenchDriver::start(const std::vector<std::string>& env,
                                                        const std::filesystem::path& log) {
  auto port = e2e::free_loopback_port();
  if (!port) return std::unexpected(port.error());
  auto child = process::spawn({.program = kDriver,
                               .args = {"--host=127.0.0.1", "--port=" + std::to_string(*port)},
                               .env = env,
                               .output_file = log});
  if (!child) return fail("cannot start " + std::string(kDriver) + ": " + child.error());
  std::unique_ptr<BenchDriver> driver(new BenchDriver(std::move(*child), *port));
  const auto deadline = Clock::now() + 30s;
  while (Clock::now() < deadline) {
    auto reply = e2e::http_request("GET", driver->url("/status"), "");
    if (reply && reply->status == 200) return driver;
    std::this_thread::sleep_for(20ms);
  }
  return fail("WebKitWebDriver did not answer");
}

BenchDriver::~BenchDriver() {
  ::kill(child_.pid(), SIGTERM);
  (void)child_.wait();
}

Status BenchDriver::open(const std::string& binary, const std::vector<std::string>& args) {
  json options{{"binary", binary}, {"args", args}};
  auto created =
      command("POST", "/session",
              {{"capabilities", {{"alwaysMatch", {{"webkitgtk:browserOptions", options}}}}}});
  if (!created) return fail("new session for " + binary + ": " + created.error());
  session_ = created->value("sessionId", std::string());
  if (session_.empty()) return fail("new session: no session id");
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

std::string BenchDriver::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

Result<BenchDriver::json> BenchDriver::command(std::string_view method, std::string_view path,
                                               const json& body) {
  auto reply = e2e::http_request(method, url(path), body.is_null() ? "" : body.dump());
  if (!reply) return std::unexpected(reply.error());
  auto parsed = json::parse(reply->body, nullptr, false);
  if (parsed.is_discarded() || !parsed.contains("value"))
    return fail("unreadable driver reply: " + reply->body);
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

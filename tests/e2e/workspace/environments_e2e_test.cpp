// The environments section of the workspace page in the real client: an environment is started
// and stopped by clicking, and the page follows the run's phases as the "session" events arrive.
// The control host holds the run between its reservation and its start until the test lets it
// go, so the starting phase is seen for certain. Every outside party is its real stand-in.
// A double-click is made with the real pointer (XTest through xdotool), since the driver's
// input commands are not available with this engine.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>

#include "common/workspace_sandbox.h"
#include "harness/xdotool.h"
#include "road/road_world.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// What the page shows of one environment: its row's badge and action, and the detail card's
// action, launch-check count and check badges.
constexpr std::string_view kShown = R"(
  const [id] = arguments;
  const row = document.querySelector(`tr[data-env-row="${id}"]`);
  const detail = document.querySelector('.env-detail');
  const text = (element) => element ? element.textContent.trim() : null;
  return {
    badge: text(row && row.querySelector('.badge')),
    rowAction: text(row && row.querySelector('[data-action="env-launch"]')),
    action: text(detail && detail.querySelector('[data-action="env-launch"]')),
    stop: text(detail && detail.querySelector('[data-action="env-stop"]')),
    count: text(detail && detail.querySelector('.checks-count')),
    head: text(detail && detail.querySelector('.checks-head strong')),
    checks: detail ? [...detail.querySelectorAll('.checks-rows .badge')].map(text) : [],
    bar: text(document.getElementById('banner')),
  };
)";

class EnvironmentsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sandbox_.root().empty()) << "no private folder for the test";
    ASSERT_EQ(mkfifo(start_gate().c_str(), 0600), 0) << "cannot make the start gate";
    auto started = sandbox_.start(QUORL_CLIENT_BINARY);
    ASSERT_TRUE(started) << started.error();
  }

  void TearDown() override {
    release_start_gate(1s);
    sandbox_.close();
  }

  fs::path start_gate() const { return sandbox_.root() / "start-gate"; }

  // Lets a start that the host holds at its gate go on: opening the gate for writing succeeds
  // only once the host waits at it, and closing it releases the host.
  bool release_start_gate(std::chrono::milliseconds limit) const {
    int fd = -1;
    const bool opened = eventually(
        [&] { return (fd = open(start_gate().c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; },
        limit);
    if (opened) close(fd);
    return opened;
  }

  Result<json> call(std::string_view command, json args = json::object()) {
    return sandbox_.call(command, std::move(args));
  }

  // The identifier that a core-program answer reports after `label` ("节点编号 ", "环境编号 ").
  static std::string identifier_after(const json& answer, const std::string& label) {
    std::smatch found;
    const std::string text = answer.is_string() ? answer.get<std::string>() : "";
    if (!std::regex_search(text, found, std::regex(label + "([0-9a-f-]{36})"))) return "";
    return found[1];
  }

  json shown(const std::string& environment) {
    auto value = sandbox_.driver().execute(kShown, json::array({environment}));
    return value ? *value : json{{"error", value.error()}};
  }

  // Waits until what the page shows of the environment has the members of `expected`.
  bool shows(const std::string& environment, const json& expected,
             std::chrono::milliseconds limit = 30s) {
    return eventually(
        [&] {
          const auto now = shown(environment);
          for (const auto& [key, value] : expected.items())
            if (now.value(key, json()) != value) return false;
          return true;
        },
        limit);
  }

  // The host's requests that act on the environment's runs, in order (status requests left out).
  std::vector<std::string> host_actions(const std::string& environment) const {
    std::vector<std::string> operations;
    std::istringstream log(read_file(sandbox_.control_log()));
    for (std::string line; std::getline(log, line);) {
      auto request = json::parse(line, nullptr, false);
      if (!request.is_object() || request.value("environmentID", "") != environment) continue;
      if (auto operation = request.value("operation", ""); operation != "status")
        operations.push_back(operation);
    }
    return operations;
  }

  // Opens the workspace with the host bound and holding every start at the gate, adds a node
  // and an environment on it, and shows the environments section in Chinese; answers the
  // environment's identifier.
  std::string open_with_environment() {
    auto workspace = sandbox_.open_workspace();
    EXPECT_TRUE(workspace) << (workspace ? "" : workspace.error()) << "\n"
                           << read_file(sandbox_.driver_log());
    if (!workspace) return "";
    sandbox_.write_control_host(
        {{"workspacePath", workspace->string()},
         {"faults", json::array({{{"operation", "start"}, {"gate", start_gate().string()}}})}});
    auto node = call("node_add", {{"name", "US exit"},
                                  {"region", "us"},
                                  {"kind", "socks5"},
                                  {"host", "127.0.0.1"},
                                  {"port", "1080"},
                                  {"username", ""},
                                  {"password", ""}});
    EXPECT_TRUE(node) << (node ? "" : node.error());
    const auto node_id = node ? identifier_after(*node, "节点编号 ") : "";
    auto environment = call("env_add", {{"name", "Shop US"},
                                        {"region", "us"},
                                        {"node", node_id},
                                        {"locale", "en-US"},
                                        {"window", "1280x820"},
                                        {"scale", "system"},
                                        {"color", "system"}});
    EXPECT_TRUE(environment) << (environment ? "" : environment.error());
    const auto id = environment ? identifier_after(*environment, "环境编号 ") : "";
    EXPECT_FALSE(id.empty()) << (environment ? environment->dump() : "");
    EXPECT_TRUE(sandbox_.driver().execute(R"(
      localStorage.setItem('quorl.language', 'zh');
      window.location.assign('index.html?section=environments');
    )"));
    return id;
  }

  // Clicks `count` times in quick succession at the centre of the element that matches `css`,
  // with the real pointer, so the engine counts the clicks as a person's double-click. The
  // page's clicks are recorded in `window.clickCounts` (each click's count, in order); on
  // return the page has handled every click the engine delivered of them (it may drop one).
  Status pointer_clicks(std::string_view css, int count) {
    auto window = xdotool({"search", "--onlyvisible", "--name", "^Quorl$"});
    if (!window || window->empty())
      return fail("no client window: " + (window ? "" : window.error()));
    const std::string id = window->substr(0, window->find('\n'));
    QUORL_TRY(sandbox_.driver().execute(R"(
      window.pointerAt = null;
      if (!window.clickCounts) {
        window.clickCounts = [];
        document.addEventListener('click', (event) => window.clickCounts.push(event.detail), true);
        document.addEventListener('mousemove',
                                  (event) => { window.pointerAt = [event.clientX, event.clientY]; }, true);
      }
    )"));
    // Where the page is in the window: the pointer is moved to two points of the window, and
    // the page says where it saw the second (its motion event comes after the first's).
    constexpr int kFirst = 250;
    constexpr int kProbe = 300;
    QUORL_TRY(xdotool(
        {"mousemove", "--window", id, "--sync", std::to_string(kFirst), std::to_string(kFirst)}));
    QUORL_TRY(sandbox_.driver().wait_until("return window.pointerAt !== null;", 30s));
    QUORL_TRY(sandbox_.driver().execute("window.firstAt = window.pointerAt;"));
    QUORL_TRY(xdotool(
        {"mousemove", "--window", id, "--sync", std::to_string(kProbe), std::to_string(kProbe)}));
    QUORL_TRY(sandbox_.driver().wait_until("return window.pointerAt[0] - window.firstAt[0] === " +
                                               std::to_string(kProbe - kFirst) + ";",
                                           30s));
    auto seen = QUORL_TRY(sandbox_.driver().execute(R"(
      const [css] = arguments;
      const element = document.querySelector(css);
      if (!element) return null;
      element.scrollIntoView({block: 'center'});
      const box = element.getBoundingClientRect();
      return [window.pointerAt[0], window.pointerAt[1], box.x + box.width / 2, box.y + box.height / 2];
    )",
                                                    json::array({css})));
    if (!seen.is_array()) return fail("no element matches " + std::string(css));
    const auto at = [&](int index) { return static_cast<int>(seen[index].get<double>()); };
    const int x = kProbe - at(0) + at(2);
    const int y = kProbe - at(1) + at(3);
    // The clicks 250 ms apart: inside the system's double-click time, and late enough that the
    // page has redrawn the control under the pointer before the second.
    QUORL_TRY(xdotool({"mousemove", "--window", id, "--sync", std::to_string(x), std::to_string(y),
                       "click", "--repeat", std::to_string(count), "--delay", "250", "1"}));
    // A last move of the pointer: the engine hands the page its input in order, so once the
    // page has seen this motion it has seen every click before it that reached it.
    constexpr int kAside = 3;
    QUORL_TRY(xdotool(
        {"mousemove", "--window", id, "--sync", std::to_string(x), std::to_string(y + kAside)}));
    return sandbox_.driver().wait_until(
        "return window.pointerAt[1] === " + std::to_string(y + kAside - (kProbe - at(1))) + ";",
        30s);
  }

  WorkspaceSandbox sandbox_{{.client = QUORL_CLIENT_BINARY,
                             .account_service = QUORL_ACCOUNT_SERVICE,
                             .browser = QUORL_BROWSER,
                             .account_origin = QUORL_ACCOUNT_ORIGIN}};
};

TEST_F(EnvironmentsE2E, ARunStartedAndStoppedByClickingShowsItsPhases) {
  const auto id = open_with_environment();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(shows(id, {{"badge", "未启动"}, {"rowAction", "启动"}, {"action", "启动"}}))
      << shown(id).dump();

  // Launching: the run is created and waits at the host's gate, so the page shows it starting.
  // The button keeps the keyboard focus through the redraws that follow, now reading "取消".
  constexpr std::string_view kRowLaunch = ".env-table tr[data-env-row] [data-action='env-launch']";
  ASSERT_TRUE(sandbox_.driver().execute("document.querySelector(arguments[0]).focus();",
                                        json::array({kRowLaunch})));
  auto clicked = sandbox_.driver().click(kRowLaunch);
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_TRUE(shows(id, {{"badge", "启动中"},
                         {"action", "取消"},
                         {"count", "0/5"},
                         {"head", "启动检查"},
                         {"checks", {"检查中", "待检查", "待检查", "待检查", "待检查"}}}))
      << shown(id).dump();
  EXPECT_EQ(*sandbox_.driver().execute(
                "return document.activeElement === document.querySelector(arguments[0]);",
                json::array({kRowLaunch})),
            json(true));

  // The host starts it: the run is admitted and the page shows it running.
  ASSERT_TRUE(release_start_gate(30s)) << "the host never reached its start";
  EXPECT_TRUE(shows(id, {{"badge", "运行中"},
                         {"action", "显示"},
                         {"stop", "停止"},
                         {"count", "5/5"},
                         {"checks", json(std::vector<std::string>(5, "✓ OK"))}}))
      << shown(id).dump();

  // Stopping: no event comes; the page learns of it from the state it reads next. A stopped
  // run is no longer admitted, so its last stage reads as cancelled.
  clicked = sandbox_.driver().click(".env-detail [data-action='env-stop']");
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_TRUE(shows(id, {{"badge", "已停止"},
                         {"action", "启动"},
                         {"stop", nullptr},
                         {"count", "4/5"},
                         {"checks", {"✓ OK", "✓ OK", "✓ OK", "✓ OK", "已取消"}},
                         {"bar", ""}}))
      << shown(id).dump();
  EXPECT_EQ(host_actions(id), (std::vector<std::string>{"reserve", "start", "stop"}))
      << read_file(sandbox_.control_log());
}

TEST_F(EnvironmentsE2E, ADoubleClickOnLaunchStartsOnceAndALaterClickCancels) {
  const auto id = open_with_environment();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(shows(id, {{"badge", "未启动"}, {"action", "启动"}})) << shown(id).dump();

  // The first click starts the run, which the host holds at its gate, and the page puts "取消"
  // where "启动" was in the environment's row; the second click of the double-click lands on it
  // and must not cancel. The engine does not always hand that second click to the page: one
  // start and no cancel must hold either way, and a second click that arrives must be counted
  // as the second of a double-click. The page-logic tests hold the guard against a delivered
  // second click on every run.
  auto clicked = pointer_clicks(".env-table tr[data-env-row] [data-action='env-launch']", 2);
  ASSERT_TRUE(clicked) << clicked.error();
  const auto counts = *sandbox_.driver().execute("return window.clickCounts;");
  EXPECT_TRUE(counts == json::array({1}) || counts == json::array({1, 2}))
      << "the engine did not count a double-click: " << counts;
  EXPECT_TRUE(shows(id, {{"badge", "启动中"}, {"action", "取消"}, {"bar", ""}}))
      << shown(id).dump();
  const auto count = [&](std::string_view operation) {
    return std::ranges::count(host_actions(id), operation);
  };
  EXPECT_EQ(count("reserve"), 1) << read_file(sandbox_.control_log());
  EXPECT_EQ(count("stop"), 0) << read_file(sandbox_.control_log());

  // A deliberate click later cancels the start.
  clicked = sandbox_.driver().click(".env-detail [data-action='env-launch']");
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_TRUE(eventually([&] { return count("stop") == 1; }, 30s))
      << read_file(sandbox_.control_log());
}

}  // namespace
}  // namespace quorl::e2e

// The environments section of the workspace page in the real client: an environment is started
// and stopped by clicking, and the page follows the run's phases as the "session" events arrive.
// The control host holds the run between its reservation and its start until the test lets it
// go, so the starting phase is seen for certain. Every outside party is its real stand-in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "common/workspace_sandbox.h"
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

  WorkspaceSandbox sandbox_{{.client = QUORL_CLIENT_BINARY,
                             .account_service = QUORL_ACCOUNT_SERVICE,
                             .browser = QUORL_BROWSER,
                             .account_origin = QUORL_ACCOUNT_ORIGIN}};
};

TEST_F(EnvironmentsE2E, ARunStartedAndStoppedByClickingShowsItsPhases) {
  auto workspace = sandbox_.open_workspace();
  ASSERT_TRUE(workspace) << workspace.error() << "\n" << read_file(sandbox_.driver_log());
  // The host is bound to this workspace and ready; it holds every start at the gate.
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
  ASSERT_TRUE(node) << node.error();
  const auto node_id = identifier_after(*node, "节点编号 ");
  ASSERT_FALSE(node_id.empty()) << node->dump();
  auto environment = call("env_add", {{"name", "Shop US"},
                                      {"region", "us"},
                                      {"node", node_id},
                                      {"locale", "en-US"},
                                      {"window", "1280x820"},
                                      {"scale", "system"},
                                      {"color", "system"}});
  ASSERT_TRUE(environment) << environment.error();
  const auto id = identifier_after(*environment, "环境编号 ");
  ASSERT_FALSE(id.empty()) << environment->dump();

  // The workspace page, in Chinese, on the environments section.
  ASSERT_TRUE(sandbox_.driver().execute(R"(
    localStorage.setItem('quorl.language', 'zh');
    window.location.assign('index.html?section=environments');
  )"));
  ASSERT_TRUE(shows(id, {{"badge", "未启动"}, {"rowAction", "启动"}, {"action", "启动"}}))
      << shown(id).dump();

  // Launching: the run is created and waits at the host's gate, so the page shows it starting.
  auto clicked = sandbox_.driver().click(".env-table tr[data-env-row] [data-action='env-launch']");
  ASSERT_TRUE(clicked) << clicked.error();
  EXPECT_TRUE(shows(id, {{"badge", "启动中"},
                         {"action", "取消"},
                         {"count", "0/5"},
                         {"head", "启动检查"},
                         {"checks", {"检查中", "待检查", "待检查", "待检查", "待检查"}}}))
      << shown(id).dump();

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

}  // namespace
}  // namespace quorl::e2e

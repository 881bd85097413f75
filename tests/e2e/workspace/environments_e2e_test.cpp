// The environments section of the workspace page in the real client: an environment is started
// and stopped by clicking, and the page follows the run's phases as the "session" events arrive;
// the same road is taken by the keyboard alone. The control host holds the run between its
// reservation and its start until the test lets it go, so the starting phase is seen for certain.
// Every outside party is its real stand-in. A double-click is made with the real pointer, and
// keys are pressed on the real keyboard (XTest through xdotool), since the driver's input
// commands are not available with this engine.
#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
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

// The focused element, told apart as the tests need it: where it stands and what it does.
constexpr std::string_view kFocused = R"(
  const active = document.activeElement;
  const sheet = document.getElementById('sheet');
  if (!active || active === document.body) return 'body';
  if (active === sheet) return 'dialog';
  const place = sheet.contains(active) ? 'sheet' : active.closest('.env-detail') ? 'detail'
      : active.closest('.env-table') ? 'row' : active.closest('#page') ? 'page' : 'outside';
  const does = active.dataset.action || active.name || active.id || active.tagName.toLowerCase();
  return place + ' ' + does + ' ' + active.textContent.trim();
)";

// Records, at every key's release, the key and the element that then has the focus: a key's
// whole effect on the focus has come about by its release, and the page sees the keys in order.
constexpr std::string_view kRecordKeys = R"(
  window.keysSeen = [];
  if (!window.recordingKeys) {
    window.recordingKeys = true;
    document.addEventListener('keyup', (event) => {
      window.keysSeen.push([event.key, window.describeFocus()]);
    }, true);
  }
)";

// The pixels of a PNG picture, three or four bytes each, row by row.
class Picture {
 public:
  static Result<Picture> decode(const std::string& png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    const bool read = gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()),
                                              png.size(), nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf == nullptr) {
      g_object_unref(loader);
      return fail("not a PNG picture");
    }
    Picture picture;
    picture.width_ = gdk_pixbuf_get_width(pixbuf);
    picture.height_ = gdk_pixbuf_get_height(pixbuf);
    picture.stride_ = gdk_pixbuf_get_rowstride(pixbuf);
    picture.channels_ = gdk_pixbuf_get_n_channels(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    picture.bytes_.assign(pixels, pixels + gdk_pixbuf_get_byte_length(pixbuf));
    g_object_unref(loader);
    return picture;
  }

  int width() const { return width_; }
  int height() const { return height_; }

  // Whether the pixel at (x, y) is of the page's teal: green and blue well above red.
  bool teal(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
    const auto* pixel = &bytes_[static_cast<std::size_t>(y) * stride_ + x * channels_];
    return pixel[1] > pixel[0] + 40 && pixel[2] > pixel[0] + 40;
  }

 private:
  Picture() = default;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  int channels_ = 0;
  std::vector<unsigned char> bytes_;
};

class EnvironmentsE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(sandbox_.root().empty()) << "no private folder for the test";
    ASSERT_EQ(mkfifo(start_gate().c_str(), 0600), 0) << "cannot make the start gate";
    auto started =
        sandbox_.start(QUORL_CLIENT_BINARY, {{"QUORL_CORE_CONTROL", core_control().string()}});
    ASSERT_TRUE(started) << started.error();
  }

  void TearDown() override {
    release_start_gate(1s);
    sandbox_.close();
  }

  fs::path start_gate() const { return sandbox_.root() / "start-gate"; }
  // The core program's knobs (absent: none), e.g. a command it refuses whatever it is given.
  fs::path core_control() const { return sandbox_.root() / "core-control.json"; }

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
    const std::string id = QUORL_TRY(client_window());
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

  // Presses keys on the real keyboard into the client's window, one after the other (xdotool's
  // key names: "Return", "Tab", "shift+Tab"), and waits until the page has seen each released;
  // answers, per key, the focused element after it (kFocused).
  Result<json> press(const std::vector<std::string>& keys) {
    QUORL_TRY(sandbox_.driver().execute("window.describeFocus = () => { " + std::string(kFocused) +
                                        " };\n" + std::string(kRecordKeys)));
    QUORL_TRY(press_keys_in_client(keys));
    QUORL_TRY(sandbox_.driver().wait_until(
        "return window.keysSeen.length >= " + std::to_string(keys.size()) + ";", 30s));
    auto seen =
        QUORL_TRY(sandbox_.driver().execute("return window.keysSeen.map((key) => key[1]);"));
    return seen;
  }

  json focused() {
    auto value = sandbox_.driver().execute(kFocused);
    return value ? *value : json{{"error", value.error()}};
  }

  Status focus(std::string_view css) {
    auto found = QUORL_TRY(
        sandbox_.driver().execute("const element = document.querySelector(arguments[0]);"
                                  "if (element) element.focus();"
                                  "return element !== null && document.activeElement === element;",
                                  json::array({css})));
    if (found != json(true)) return fail("cannot focus " + std::string(css));
    return {};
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

TEST_F(EnvironmentsE2E, TheKeyboardAloneSavesAFormAndStopsARunWithoutLosingTheFocus) {
  const auto id = open_with_environment();
  ASSERT_FALSE(id.empty());
  ASSERT_TRUE(shows(id, {{"badge", "未启动"}, {"action", "启动"}})) << shown(id).dump();
  auto& driver = sandbox_.driver();
  const auto keys = [&](const std::vector<std::string>& pressed) {
    auto seen = press(pressed);
    EXPECT_TRUE(seen) << (seen ? "" : seen.error());
    return seen ? *seen : json::array();
  };

  // Return on "编辑环境与指纹" opens the form on its first field; Tab goes round the form's
  // controls and stops nowhere else.
  ASSERT_TRUE(focus(".env-detail [data-action='env-edit']"));
  keys({"Return"});
  ASSERT_TRUE(driver.wait_until(
      "return document.querySelector('#sheet[open] form[data-kind=environment]') !== null;", 30s));
  const json first = focused();
  const json round = keys(std::vector<std::string>(8, "Tab"));
  for (const auto& stop : round)
    EXPECT_TRUE(stop.get<std::string>().starts_with("sheet "))
        << "a Tab stop outside the form: " << round.dump();
  EXPECT_NE(std::find(round.begin(), round.end(), first), round.end())
      << "Tab never came round: " << round.dump();
  // Shift+Tab from the first control (the ×) goes round to the last, not to the dialog itself:
  // this engine names that key "Unidentified".
  ASSERT_TRUE(focus("#sheet .sheet-close"));
  const json back = keys({"shift+Tab"});
  ASSERT_FALSE(back.empty());
  for (const auto& stop : back)
    EXPECT_TRUE(stop.get<std::string>().starts_with("sheet ")) << back.dump();

  // Return on "保存" saves, and the focus goes back to "编辑环境与指纹" as the page drew it anew.
  ASSERT_TRUE(driver.execute(R"(
    window.focusAfterClose = null;
    document.getElementById('sheet').addEventListener(
        'close', () => { window.focusAfterClose = window.describeFocus(); }, {once: true});
  )"));
  ASSERT_TRUE(focus("#sheet button[type=submit]"));
  keys({"Return"});
  ASSERT_TRUE(driver.wait_until("return window.focusAfterClose !== null;", 30s));
  EXPECT_EQ(*driver.execute("return window.focusAfterClose;"),
            json("detail env-edit 编辑环境与指纹"));

  // Return on "启动" starts the run; once it runs, Return on "停止" stops it, and the focus is on
  // the launch button that stands where the run's buttons were.
  ASSERT_TRUE(focus(".env-detail [data-action='env-launch']"));
  keys({"Return"});
  ASSERT_TRUE(release_start_gate(30s)) << "the host never reached its start";
  ASSERT_TRUE(shows(id, {{"badge", "运行中"}, {"stop", "停止"}})) << shown(id).dump();
  ASSERT_TRUE(focus(".env-detail [data-action='env-stop']"));
  keys({"Return"});
  ASSERT_TRUE(shows(id, {{"badge", "已停止"}, {"stop", nullptr}})) << shown(id).dump();
  EXPECT_EQ(focused(), json("detail env-launch 启动"));

  // A confirmation opens on "取消": Return twice deletes nothing.
  ASSERT_TRUE(focus(".env-detail [data-action='env-remove']"));
  EXPECT_EQ(keys({"Return", "Return"}),
            json::array({"sheet confirm-no 取消", "detail env-remove 删除"}));
  auto state = call("state");
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ((*state)["environments"].size(), 1u);

  // A required field left empty is refused with its reason, and the field has the focus.
  ASSERT_TRUE(driver.click("#nav [data-section='nodes']"));
  ASSERT_TRUE(focus("#page [data-action='node-manual']"));
  keys({"Return"});
  ASSERT_TRUE(driver.wait_until(
      "return document.querySelector('#sheet[open] form[data-kind=node-manual]') !== null;", 30s));
  EXPECT_EQ(keys({"Return"}), json::array({"sheet name "}));
  EXPECT_EQ(*driver.execute("return document.querySelector('#sheet .form-error').textContent;"),
            json("请填写“节点名称”。"));
  EXPECT_EQ(keys({"Escape"}), json::array({"page node-manual 手动添加"}));

  // A save the core program refuses: a refusal that names a field ("端口…") puts the focus on
  // that field; any other gives it back to the save button. This engine takes the focus from a
  // held button once it updates the page, so the core program answers that one after a while.
  const auto waits_for_focus = [&](const std::string& expected) {
    return driver.wait_until("return window.describeFocus() === " + json(expected).dump() + ";",
                             30s);
  };
  ASSERT_TRUE(focus("#page [data-action='node-manual']"));
  keys({"Return"});
  ASSERT_TRUE(driver.wait_until(
      "return document.querySelector('#sheet[open] form[data-kind=node-manual]') !== null;", 30s));
  ASSERT_TRUE(driver.execute(R"(
    const form = document.querySelector('#sheet form');
    form.elements.name.value = '办公';
    form.elements.host.value = '127.0.0.2';
    form.elements.port.value = '0';
  )"));
  ASSERT_TRUE(focus("#sheet button[type=submit]"));
  keys({"Return"});
  EXPECT_TRUE(waits_for_focus("sheet port ")) << focused().dump();
  EXPECT_EQ(*driver.execute("return document.querySelector('#sheet .form-error').textContent;"),
            json("端口须为 1 到 65535 之间的整数"));
  write_text(
      core_control(),
      json{{"fail", {{"node add", "无法保存节点：工作区暂时不可写"}}}, {"delayMs", 500}}.dump());
  ASSERT_TRUE(driver.execute("document.querySelector('#sheet [name=port]').value = '1080';"));
  ASSERT_TRUE(focus("#sheet button[type=submit]"));
  keys({"Return"});
  ASSERT_TRUE(driver.wait_until(
      "return document.querySelector('#sheet .form-error').textContent.startsWith('无法保存');",
      30s));
  EXPECT_TRUE(waits_for_focus("sheet button 保存节点")) << focused().dump();
  fs::remove(core_control());
  // "手动添加" stays off while the page redraws after the refused command; meanwhile the page's
  // heading holds the focus, and the button takes it once the redraw enables it.
  const json escaped = keys({"Escape"});
  EXPECT_TRUE(escaped == json::array({"page node-manual 手动添加"}) ||
              escaped == json::array({"page h1 网络节点"}))
      << escaped.dump();
  EXPECT_TRUE(waits_for_focus("page node-manual 手动添加")) << focused().dump();

  // The check box of the credentials form shows its ring when the keyboard puts the focus there.
  ASSERT_TRUE(focus("#page [data-action='node-auth']"));
  keys({"Return"});
  ASSERT_TRUE(driver.wait_until(
      "return document.querySelector('#sheet[open] form[data-kind=node-auth]') !== null;", 30s));
  EXPECT_EQ(keys({"Tab", "shift+Tab"}).back(), json("sheet none "));
  auto box = driver.execute(R"(
    const box = document.querySelector('#sheet [name=none]').getBoundingClientRect();
    const scale = window.devicePixelRatio;
    return [box.left * scale, box.top * scale, box.right * scale, box.bottom * scale];
  )");
  ASSERT_TRUE(box && box->is_array()) << (box ? box->dump() : box.error());
  auto png = driver.screenshot();
  ASSERT_TRUE(png) << png.error();
  auto picture = Picture::decode(*png);
  ASSERT_TRUE(picture) << picture.error();
  // The teal pixels in a band from 2 to 5 pixels outside the box.
  const int left = static_cast<int>((*box)[0].get<double>());
  const int top = static_cast<int>((*box)[1].get<double>());
  const int right = static_cast<int>((*box)[2].get<double>());
  const int bottom = static_cast<int>((*box)[3].get<double>());
  int ring = 0;
  for (int y = top - 5; y < bottom + 5; ++y)
    for (int x = left - 5; x < right + 5; ++x) {
      const bool band = x < left - 1 || x > right || y < top - 1 || y > bottom;
      if (band && picture->teal(x, y)) ++ring;
    }
  EXPECT_GE(ring, 20) << "no ring around the focused check box at " << box->dump();
  EXPECT_EQ(keys({"Escape"}), json::array({"page node-auth 认证"}));

  // At the window's smallest size, a field refused above the part of the form in view is
  // scrolled into view with its label, not just its box: this engine scrolls a focused field
  // only as far as its own edge.
  ASSERT_TRUE(driver.set_window_size(1080, 680));
  ASSERT_TRUE(focus("#page [data-action='node-manual']"));
  keys({"Return"});
  ASSERT_TRUE(driver.wait_until(
      "return document.querySelector('#sheet[open] form[data-kind=node-manual]') !== null;", 30s));
  ASSERT_TRUE(driver.execute(R"(
    document.querySelector('#sheet [name=host]').value = '127.0.0.2';
    const fields = document.querySelector('#sheet .sheet-fields');
    fields.scrollTop = fields.scrollHeight;
  )"));
  ASSERT_TRUE(focus("#sheet [name=password]"));
  EXPECT_EQ(keys({"Return"}), json::array({"sheet name "}));
  const auto shown = driver.execute(R"(
    const area = document.querySelector('#sheet .sheet-fields').getBoundingClientRect();
    const label = document.querySelector('#sheet [name=name]').closest('.field')
        .querySelector('.field-label').getBoundingClientRect();
    return [Math.round(area.top), Math.round(label.top)];
  )");
  ASSERT_TRUE(shown && shown->is_array()) << (shown ? shown->dump() : shown.error());
  EXPECT_GE((*shown)[1].get<int>(), (*shown)[0].get<int>())
      << "the refused field's label is above the part in view: " << shown->dump();
}

}  // namespace
}  // namespace quorl::e2e

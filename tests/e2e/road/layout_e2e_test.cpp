// The pages' layout at the window's minimum size, measured in the real client's engine with its
// real fonts, in both languages: the vault page's status keeps its room, English punctuation is
// drawn by a Latin face while Chinese stays full width (on the workspace and project-memory
// pages alike), a dialog's buttons stay in view while its fields scroll, a node's buttons stay
// together on one line, and short texts break where a reader expects (the vault hint, the
// sidebar's build line, the quick form's foot note).
#include <gtest/gtest.h>

#include <algorithm>

#include "harness/page_calls.h"
#include "road/road_world.h"
#include "support/text.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;

constexpr std::string_view kPassword = "layout workspace password";
// The main window's minimum size (app/config.json): the smallest the pages must work at.
constexpr int kMinWidth = 1080;
constexpr int kMinHeight = 680;

// The width of quotes and an ellipsis, in ems, as the text of `arguments[0]` draws them. A CJK
// face draws each of the three one em wide.
constexpr std::string_view kPunctuationWidth = R"(
  const probe = document.createElement('span');
  probe.textContent = '“…”';
  probe.style.position = 'absolute';  // as wide as its text, whatever layout the host has
  document.querySelector(arguments[0]).append(probe);
  const width = probe.getBoundingClientRect().width / parseFloat(getComputedStyle(probe).fontSize);
  probe.remove();
  return width;
)";

// The lines of text of the element that matches `arguments[0]`, as the engine broke them.
constexpr std::string_view kTextLines = R"(
  const element = document.querySelector(arguments[0]);
  const walker = document.createTreeWalker(element, NodeFilter.SHOW_TEXT);
  const range = document.createRange();
  const lines = [];
  let lastTop = null;
  for (let text = walker.nextNode(); text; text = walker.nextNode()) {
    for (let at = 0; at < text.length; at += 1) {
      range.setStart(text, at);
      range.setEnd(text, at + 1);
      const box = range.getBoundingClientRect();
      if (box.width === 0 && box.height === 0) continue;
      const top = Math.round(box.top);
      if (lastTop === null || Math.abs(top - lastTop) > box.height / 2) lines.push('');
      lastTop = top;
      lines[lines.length - 1] += text.data[at];
    }
  }
  return lines.map((line) => line.trim());
)";

// Where the open dialog's submit button is, and whether a click at its middle reaches it.
constexpr std::string_view kSubmitInView = R"(
  const dialog = document.getElementById('sheet');
  const button = dialog.querySelector('button[type=submit]');
  const box = button.getBoundingClientRect();
  const frame = dialog.getBoundingClientRect();
  const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
  return {top: box.top, bottom: box.bottom, dialogBottom: frame.bottom,
          reached: hit !== null && button.contains(hit)};
)";

class LayoutE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = world_.start();
    ASSERT_TRUE(started) << started.error();
    auto opened = world_.open_client();
    ASSERT_TRUE(opened) << opened.error();
    auto resized = driver().set_window_size(kMinWidth, kMinHeight);
    ASSERT_TRUE(resized) << resized.error();
    wait_for("return window.innerWidth === " + std::to_string(kMinWidth) +
             " && window.innerHeight === " + std::to_string(kMinHeight) + ";");
  }

  void TearDown() override {
    auto closed = world_.close_client();
    EXPECT_TRUE(closed) << closed.error();
  }

  WebDriver& driver() { return world_.driver(); }

  json page(std::string_view script, json args = json::array()) {
    auto value = driver().execute(script, std::move(args));
    EXPECT_TRUE(value) << script << ": " << value.error();
    return value ? *value : json();
  }

  void wait_for(const std::string& condition) {
    auto held = driver().wait_until(condition);
    ASSERT_TRUE(held) << held.error() << world_.logs();
  }

  void click(std::string_view css) {
    auto clicked = driver().click(css);
    ASSERT_TRUE(clicked) << clicked.error();
  }

  // Loads `address` afresh with `language` ("zh" or "en") stored as the preference.
  void load(std::string_view address, std::string_view language) {
    page(
        "localStorage.setItem('quorl.language', arguments[1]); window.__layoutMark = true;"
        "location.href = new URL('/' + arguments[0], location.href).href;",
        json::array({address, language}));
    wait_for(std::string("return !window.__layoutMark && document.readyState === 'complete' && ") +
             "document.documentElement.lang === '" + (language == "zh" ? "zh-CN" : "en") + "';");
  }

  // Chinese punctuation stays full width; English punctuation is drawn by a Latin face.
  void expect_punctuation_face(std::string_view css, std::string_view language) {
    const json width = page(kPunctuationWidth, json::array({css}));
    ASSERT_TRUE(width.is_number()) << css << ": " << width.dump();
    if (language == "zh")
      EXPECT_GE(width.get<double>(), 2.9) << css << " in Chinese";
    else
      EXPECT_LE(width.get<double>(), 2.2) << css << " in English";
  }

  std::vector<std::string> text_lines(std::string_view css) {
    const json lines = page(kTextLines, json::array({css}));
    EXPECT_TRUE(lines.is_array()) << css << ": " << lines.dump();
    return lines.is_array() ? lines.get<std::vector<std::string>>() : std::vector<std::string>{};
  }

  void expect_submit_in_view(std::string_view form) {
    const json where = page(kSubmitInView);
    EXPECT_EQ(where.value("reached", false), true) << form << ": " << where.dump();
    EXPECT_LE(where.value("bottom", 1e9), where.value("dialogBottom", 0.0))
        << form << ": " << where.dump();
  }

  RoadWorld world_{{.client = QUORL_CLIENT_BINARY,
                    .account_service = QUORL_ACCOUNT_SERVICE,
                    .browser = QUORL_BROWSER,
                    .account_origin = QUORL_ACCOUNT_ORIGIN}};
};

TEST_F(LayoutE2E, VaultStatusKeepsOneAndAHalfLinesAndEachLanguageHasItsFace) {
  for (std::string_view language : {"zh", "en"}) {
    SCOPED_TRACE(language);
    load("vault.html", language);
    wait_for(
        "return !document.getElementById('login').hidden && "
        "document.getElementById('status').textContent === '';");
    const json lines = page(
        "const status = document.getElementById('status');"
        "return status.getBoundingClientRect().height / "
        "parseFloat(getComputedStyle(status).lineHeight);");
    EXPECT_GE(lines.get<double>(), 1.5 - 0.01) << "lines of an empty status";
    expect_punctuation_face(".vault-panel", language);
    // The hint's lines are even: no line holds just the end of a sentence or a lone word.
    // The hint is laid out as in the unlock form, which shows only once signed in.
    page("document.getElementById('unlock').hidden = false;");
    const auto hint = text_lines("#hint");
    page("document.getElementById('unlock').hidden = true;");
    EXPECT_GE(hint.size(), 2u) << json(hint).dump();
    for (const auto& line : hint)
      EXPECT_GE(text::code_points(line).size(), 6u) << "a short line in the hint: " << line;
  }
}

TEST_F(LayoutE2E, DialogButtonsStayInViewAndNodeButtonsStayTogether) {
  auto opened = world_.sign_in_and_open(kPassword);
  ASSERT_TRUE(opened) << opened.error();
  // Two nodes, the first used by an environment: the second can be deleted, so its row shows
  // all three buttons enabled.
  auto filled = driver().execute_async(R"(
    const done = arguments[arguments.length - 1];
    const invoke = (name, args) => window.__QUORL__.invoke(name, args);
    const id = (answer, label) =>
      answer.split('\n').find((line) => line.startsWith(label)).slice(label.length).trim();
    (async () => {
      const used = id(await invoke('node_add', {name: '新加坡办公 01', region: 'sg',
          kind: 'socks5', host: '203.0.113.8', port: '1080', username: '', password: ''}), '节点编号');
      await invoke('node_add', {name: 'Spare HTTP node', region: 'us', kind: 'http',
          host: '198.51.100.20', port: '8080', username: '', password: ''});
      await invoke('env_add', {name: '新加坡主店', region: 'sg', node: used, locale: 'en-SG',
          window: '1440x900', scale: 'system', color: 'light'});
    })().then(() => done(null), (error) => done(String(error)));
  )");
  ASSERT_TRUE(filled && filled->is_null()) << (filled ? filled->dump() : filled.error());

  for (std::string_view language : {"zh", "en"}) {
    SCOPED_TRACE(language);
    load("index.html?section=nodes", language);
    wait_for("return document.querySelectorAll('#page article.node').length === 2;");
    const json buttons = page(R"(
      const row = [...document.querySelectorAll('#page article.node .node-foot')]
          .find((foot) => !foot.querySelector('[data-action=node-remove]').disabled);
      return ['node-auth', 'node-edit', 'node-remove'].map((action) => {
        const box = row.querySelector(`[data-action=${action}]`).getBoundingClientRect();
        return [Math.round(box.top), Math.round(box.left)];
      });
    )");
    ASSERT_EQ(buttons.size(), 3u) << buttons.dump();
    for (std::size_t i = 1; i < 3; ++i) {
      EXPECT_EQ(buttons[i][0], buttons[0][0]) << "one line: " << buttons.dump();
      EXPECT_GT(buttons[i][1], buttons[i - 1][1]) << "in order: " << buttons.dump();
    }
    expect_punctuation_face("#page", language);
    expect_punctuation_face("#sidebar", language);
    // The sidebar's build line breaks between its parts, never inside one.
    const std::string_view part = language == "zh" ? "尚未验收" : "Not yet accepted";
    const auto build_lines = text_lines("#foot-version");
    EXPECT_TRUE(std::ranges::any_of(build_lines, [&](const std::string& line) {
      return line.find(part) != std::string::npos;
    })) << json(build_lines).dump();

    click("[data-action=node-manual]");
    wait_for("return document.getElementById('sheet').open;");
    expect_submit_in_view("the manual node form");
    click("#sheet [data-action=close-sheet]");

    load("index.html?section=environments", language);
    wait_for("return document.querySelector('[data-action=env-edit]:not(:disabled)') !== null;");
    click("[data-action=env-edit]");
    wait_for("return document.querySelector('#sheet[open] details.more-settings') !== null;");
    click("#sheet details.more-settings > summary");
    wait_for("return document.querySelector('#sheet details.more-settings').open;");
    expect_submit_in_view("the environment form with its settings open");
    click("#sheet [data-action=close-sheet]");

    // The quick form's foot note keeps the room to read as a sentence beside or above its
    // three buttons.
    click("#page [data-action=quick-new]");
    wait_for("return document.querySelector('#sheet[open] .foot-note') !== null;");
    EXPECT_LE(text_lines("#sheet .foot-note").size(), 2u)
        << json(text_lines("#sheet .foot-note")).dump();
    click("#sheet [data-action=close-sheet]");

    // The project-memory pages keep their own copy of the faces, sidebar included.
    load("memory/index.html", language);
    wait_for("return document.querySelector('#root #sidebar') !== null;");
    expect_punctuation_face("#root", language);
    expect_punctuation_face("#root #sidebar", language);
  }
}

}  // namespace
}  // namespace quorl::e2e

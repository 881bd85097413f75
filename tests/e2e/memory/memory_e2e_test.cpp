// The project-memory pages in the real client against the real memory stand-in: the projects
// page reached from the workspace page, the app lock, a file read in windows of 200 lines, a
// hostile document rendered harmless by the real engine, a record saved and read back, a
// skill's history with its difference, and shapes only the engine's layout shows (the top bar,
// a badge's contrast, an unbroken excerpt, a long dialog's lists).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "memory/memory_world.h"

namespace quorl::e2e {
namespace {

namespace fs = std::filesystem;

// Assertions on a Status or Result that print the failure's message.
#define ASSERT_OK(expr)                                                   \
  do {                                                                    \
    auto quorl_result_ = (expr);                                          \
    ASSERT_TRUE(quorl_result_) << #expr << ": " << quorl_result_.error(); \
  } while (0)
// EXPECT_OK evaluates `expr` once, just as ASSERT_OK does, but a failure is only recorded and the
// test goes on, whereas ASSERT_OK returns from the test. In both macros, `error()` is streamed
// only when the result is false, so a successful value is never asked for its error.
#define EXPECT_OK(expr)                                                   \
  do {                                                                    \
    auto quorl_result_ = (expr);                                          \
    EXPECT_TRUE(quorl_result_) << #expr << ": " << quorl_result_.error(); \
  } while (0)

// Parent folders are created first, so a test can write into a folder the library does not have
// yet. `trunc` replaces an earlier file, and binary mode writes each "\n" unchanged. The write's
// success is not checked here; the later steps that look for the file show whether it worked.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Each test gets a new MemoryWorld. SetUp opens the workspace, so every test starts signed in on
// the workspace page. A failed ASSERT in SetUp stops the test before its body runs.
class MemoryE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = memory_.open_workspace();
    ASSERT_TRUE(opened) << opened.error();
  }

  // The text of the first element matching `css`, or null.
  json text_of(std::string_view css) {
    // `css` arrives in the page as arguments[0]. A failing script records a non-fatal failure and
    // yields a null json, so text_of can be used inside another assertion's message.
    auto value = memory_.script(
        "const found = document.querySelector(arguments[0]); return found ? found.textContent : "
        "null;",
        json::array({css}));
    EXPECT_TRUE(value) << value.error();
    return value ? *value : json();
  }

  // Matches a button whose trimmed text equals `text` exactly and that is not disabled. A script
  // that fails counts as false.
  bool enabled(std::string_view text) {
    auto value = memory_.script(
        "return Array.from(document.querySelectorAll('button')).some("
        "    (b) => b.textContent.trim() === arguments[0] && !b.disabled);",
        json::array({text}));
    return value && *value == json(true);
  }

  // Owns the browser session and the workspace for one test.
  MemoryWorld memory_;
};

// An environment is added by command, the memory pages are opened from the workspace, and a
// project grant made outside the page is then shown and revoked in the page.
TEST_F(MemoryE2E, TheProjectsPageFromTheWorkspaceShowsAndRevokesAProjectsGrant) {
  auto added = memory_.invoke("env_add", {{"name", "记忆环境"},
                                          {"region", "us"},
                                          {"node", ""},
                                          {"locale", ""},
                                          {"window", ""},
                                          {"scale", "system"},
                                          {"color", "system"}});
  ASSERT_TRUE(added) << added.error();
  auto state = memory_.invoke("state");
  ASSERT_TRUE(state) << state.error();
  std::string environment;
  // The id is looked up by the name just added. If names repeat, the last match wins; an empty id
  // means none was found.
  for (const auto& entry : (*state)["environments"])
    if (entry["name"] == "记忆环境") environment = entry["id"].get<std::string>();
  ASSERT_FALSE(environment.empty()) << state->dump();

  // The flag set on the old document disappears only on a newly loaded one. Waiting for its
  // absence together with readyState 'complete' keeps the wait from passing on the page that is
  // about to unload.
  ASSERT_OK(memory_.script("window.__memoryLoadMark = true; location.reload(); return true;"));
  ASSERT_OK(memory_.driver().wait_until(
      "return !window.__memoryLoadMark && document.readyState === 'complete';"));
  auto opened = memory_.open_memory_from_workspace();
  ASSERT_TRUE(opened) << opened.error();
  // This option appears once the project list has loaded, so choosing an environment does not race
  // the list.
  auto listed = memory_.wait_for(
      "return Array.from(document.querySelectorAll('select[name=project] option'))"
      "    .some((o) => o.textContent === '默认项目 · 我的资料库');",
      json::array());
  ASSERT_TRUE(listed) << listed.error();

  // The option is chosen by its value, the environment id, not by its visible name.
  auto chosen = memory_.choose("select[name=environment]", environment);
  ASSERT_TRUE(chosen) << chosen.error();
  auto checked = memory_.wait_for(
      "return document.querySelector('.quorl-status .badge').textContent === '未授权';",
      json::array());
  ASSERT_TRUE(checked) << checked.error();
  // This platform's core program reports another platform than the one agents connect on.
  EXPECT_OK(memory_.wait_text("当前平台暂不支持在此环境中接入所选命令行客户端。"));
  // While the platform is unsupported, all three grant actions must stay disabled, even with an
  // environment chosen.
  EXPECT_FALSE(enabled("授权接入"));
  EXPECT_FALSE(enabled("启动已授权的 AI"));
  EXPECT_FALSE(enabled("撤销授权"));

  // A grant made elsewhere (the native command itself works on every platform) shows here and
  // can be revoked here.
  auto granted = memory_.invoke("memory_connect", {{"environmentId", environment},
                                                   {"clientId", "codex"},
                                                   {"libraryId", "default"},
                                                   {"projectId", "default"},
                                                   {"mode", "read"}});
  ASSERT_TRUE(granted) << granted.error();
  // 刷新 makes the page read again the grant made through the command above.
  ASSERT_OK(memory_.click_text("刷新"));
  // The badge 只读 matches the mode "read" of the grant.
  auto shown = memory_.wait_for(
      "return document.querySelector('.quorl-status .badge').textContent === '只读';",
      json::array());
  ASSERT_TRUE(shown) << shown.error();
  ASSERT_OK(memory_.click_text("撤销授权"));
  EXPECT_OK(memory_.wait_text("已撤销这份项目授权。"));
  auto revoked = memory_.wait_for(
      "return document.querySelector('.quorl-status .badge').textContent === '未授权';",
      json::array());
  EXPECT_TRUE(revoked) << revoked.error();
  // Asking the backend directly shows that the revocation reached it, not just the page's badge.
  auto status = memory_.brain("projectAgentStatus", json::array({{{"libraryId", "default"},
                                                                  {"projectId", "default"},
                                                                  {"environmentId", environment},
                                                                  {"clientId", "codex"}}}));
  ASSERT_TRUE(status) << status.error();
  EXPECT_EQ((*status)["enabled"], false);
}

// The lock is set up through the page's brain object, then locked by the button, refused with a
// wrong PIN and opened with the right one.
TEST_F(MemoryE2E, TheAppLockLocksAndOpensWithItsPin) {
  ASSERT_OK(memory_.open_memory_from_workspace());
  // idleMinutes 0 is passed with the matching PIN and confirmation; the answer must carry a
  // recovery code as a string.
  auto set_up = memory_.brain(
      "setupAppLock", json::array({{{"pin", "2580"}, {"confirmPin", "2580"}, {"idleMinutes", 0}}}));
  ASSERT_TRUE(set_up) << set_up.error();
  EXPECT_TRUE((*set_up)["recoveryCode"].is_string());

  // The page is reloaded so that it reads the new lock setup and shows the 锁定 button.
  ASSERT_OK(memory_.load_memory("#projects"));
  ASSERT_OK(memory_.click_text("锁定"));
  ASSERT_OK(memory_.wait_text("暂时离开，安心回来"));

  // 1111 is not the PIN set above, so 解锁 must show the error and leave the field empty, which the
  // next check reads.
  ASSERT_OK(memory_.driver().type(".lock-form .pin-field input", "1111"));
  ASSERT_OK(memory_.click_text("解锁"));
  auto refused = memory_.wait_for(
      "return document.querySelector('.lock-form .message.error') !== null;", json::array());
  ASSERT_TRUE(refused) << refused.error();
  EXPECT_EQ(memory_.script("return document.querySelector('.lock-form .pin-field input').value;")
                .value_or(json()),
            "");

  // Typed key by key, a letter among the digits is dropped by the field itself.
  ASSERT_OK(memory_.driver().type(".lock-form .pin-field input", "25a80"));
  // Typing "25a80" leaves "2580", the PIN set above, so the next 解锁 should open the app.
  EXPECT_EQ(memory_.script("return document.querySelector('.lock-form .pin-field input').value;")
                .value_or(json()),
            "2580");
  // A wrong PIN may start a short wait before the next attempt.
  auto unlocked = memory_.click_text("解锁");
  // The top bar exists only outside the lock form, so its return shows the app is open, and the
  // backend state confirms it.
  ASSERT_TRUE(unlocked) << unlocked.error();
  auto open =
      memory_.wait_for("return document.querySelector('.quorl-topbar') !== null;", json::array());
  EXPECT_TRUE(open) << open.error();
  auto state = memory_.brain("appLockState");
  ASSERT_TRUE(state) << state.error();
  EXPECT_EQ((*state)["locked"], false);
}

// A 450-line file is paged in windows of 200 lines; then a document full of active content is
// rendered and clicked without any effect.
TEST_F(MemoryE2E, AFileIsReadInWindowsOf200LinesAndAHostileDocumentStaysHarmless) {
  ASSERT_OK(memory_.open_memory_from_workspace());
  std::string long_text = "# 长文档 E2E\n";
  for (int line = 2; line <= 450; ++line) long_text += "第 " + std::to_string(line) + " 行\n";
  write_text(memory_.library() / "docs" / "long-e2e.md", long_text);
  // Each payload would set window.__hit to a different word if it ran: a script tag, an onerror
  // handler, a javascript: link in Markdown and in raw HTML, an external link and a data: image.
  write_text(memory_.library() / "docs" / "hostile-e2e.md",
             "# 敌意文档\n\n"
             "<script>window.__hit = 'script'</script>\n\n"
             "<img src=x onerror=\"window.__hit = 'onerror'\">\n\n"
             "[脚本链接](javascript:window.__hit='link')\n\n"
             "<a href=\"javascript:window.__hit='raw'\">原始链接</a>\n\n"
             "[外部链接](https://example.invalid/page)\n\n"
             "![像素](data:image/png;base64,iVBORw0KGgo=)\n");

  ASSERT_OK(memory_.load_memory("#memory"));
  // Searching narrows the catalogue, so the title below is found among few items.
  ASSERT_OK(memory_.driver().type(".files-heading input[type=search]", "长文档"));
  ASSERT_OK(memory_.click_text("长文档 E2E", ".catalog-item strong"));
  ASSERT_OK(memory_.wait_text("第 1–200 行，共 450 行"));
  ASSERT_OK(memory_.click_text("下一段"));
  ASSERT_OK(memory_.wait_text("第 201–400 行，共 450 行"));
  ASSERT_OK(memory_.wait_text("第 201 行"));
  ASSERT_OK(memory_.click_text("下一段"));
  ASSERT_OK(memory_.wait_text("第 401–450 行，共 450 行"));
  // 401–450 is the last window, so 下一段 must be disabled.
  EXPECT_FALSE(enabled("下一段"));
  ASSERT_OK(memory_.click_text("上一段"));
  EXPECT_OK(memory_.wait_text("第 201–400 行，共 450 行"));

  // The search field is cleared before typing, or the new word would be added to "长文档".
  ASSERT_OK(memory_.click_text("‹ 返回目录"));
  ASSERT_OK(memory_.driver().clear(".files-heading input[type=search]"));
  ASSERT_OK(memory_.driver().type(".files-heading input[type=search]", "敌意"));
  ASSERT_OK(memory_.click_text("敌意文档", ".catalog-item strong"));
  // The rendered h1 shows that the reader has finished drawing the document before it is
  // inspected.
  ASSERT_OK(memory_.wait_for("return document.querySelector('.reader .markdown h1') !== null;",
                             json::array()));

  // The address is kept so the clicks below can be shown to leave it unchanged.
  auto address = memory_.driver().current_url();
  ASSERT_TRUE(address);
  // Every element inside the rendered body is checked. Forbidden tags, any attribute starting with
  // "on", any href at all and any value starting with javascript: or data: are collected in `bad`.
  // `hit` reads the flag every payload would set, and `shown` checks that raw HTML appears as
  // text.
  auto inert = memory_.script(R"(
    const body = document.querySelector('.reader .markdown');
    const bad = [];
    for (const element of body.querySelectorAll('*')) {
      if (['SCRIPT', 'IFRAME', 'OBJECT', 'EMBED', 'FORM'].includes(element.nodeName)) bad.push(element.nodeName);
      for (const attribute of Array.from(element.attributes)) {
        if (attribute.name.startsWith('on') || attribute.name === 'href' ||
            /^\s*(javascript|data):/i.test(attribute.value)) bad.push(element.nodeName + ' ' + attribute.name);
      }
    }
    return {bad, hit: window.__hit ?? null, shown: body.textContent.includes('<script>')};
  )");
  ASSERT_TRUE(inert) << inert.error();
  EXPECT_EQ((*inert)["bad"], json::array());
  EXPECT_EQ((*inert)["hit"], nullptr);
  EXPECT_EQ((*inert)["shown"], true) << "raw HTML is shown as text";

  // Clicking every link of the document leaves the window where it is.
  ASSERT_OK(memory_.click_text("脚本链接", ".reader .markdown a"));
  ASSERT_OK(memory_.click_text("外部链接", ".reader .markdown a"));
  EXPECT_OK(memory_.wait_text("此链接无法在资料库内打开，请在原文件中核对。"));
  auto after = memory_.driver().current_url();
  ASSERT_TRUE(after);
  EXPECT_EQ(*after, *address);
  // The "?" used when the script fails does not equal null, so a failed script fails this check.
  EXPECT_EQ(memory_.script("return window.__hit ?? null;").value_or(json("?")), nullptr);
}

// A record is saved through its form and opened again; then a skill is edited and its older
// version is compared with the new one.
TEST_F(MemoryE2E, ARecordIsSavedAndReadBackAndASkillKeepsItsHistory) {
  ASSERT_OK(memory_.open_memory_from_workspace());
  // The skill file is written before the memory page loads, so the page's first listing already
  // includes it.
  write_text(
      memory_.library() / "skills" / "e2e-skill" / "SKILL.md",
      "---\nname: e2e-skill\ndescription: 端到端技能\n---\n\n# 端到端技能\n\n第一版的步骤\n");
  ASSERT_OK(memory_.load_memory("#memory"));

  ASSERT_OK(memory_.click_text("记一条"));
  // The title field is found by its 200-character limit.
  ASSERT_OK(memory_.driver().type(".record-form input[maxlength='200']", "端到端记录"));
  ASSERT_OK(memory_.driver().type(".record-form textarea", "记录的正文，写下后再读回。"));
  ASSERT_OK(memory_.click_text("保存记录"));
  ASSERT_OK(memory_.wait_text("记录已保存"));

  ASSERT_OK(memory_.click_text("记录", "button[role=tab]"));
  ASSERT_OK(memory_.click_text("端到端记录", ".record-row strong"));
  // Both fields must come back with exactly the saved text; the `?.` makes a missing field read as
  // false instead of throwing.
  auto read_back = memory_.wait_for(
      "return document.querySelector('.record-form input[maxlength=\"200\"]')?.value === "
      "'端到端记录' &&"
      "    document.querySelector('.record-form textarea')?.value === "
      "'记录的正文，写下后再读回。';",
      json::array());
  EXPECT_TRUE(read_back) << read_back.error();
  // 取消 closes the record form, so the tabs below can be reached.
  ASSERT_OK(memory_.click_text("取消"));

  ASSERT_OK(memory_.click_text("技能", "button[role=tab]"));
  ASSERT_OK(memory_.click_text("e2e-skill", ".skill-card strong"));
  ASSERT_OK(memory_.click_text("编辑技能"));
  // The editor is cleared first; the second version differs from the first only in its step line,
  // so the diff has one removed and one added line.
  ASSERT_OK(memory_.driver().clear("textarea.skill-editor"));
  ASSERT_OK(memory_.driver().type(
      "textarea.skill-editor",
      "---\nname: e2e-skill\ndescription: 端到端技能\n---\n\n# 端到端技能\n\n第二版的步骤\n"));
  ASSERT_OK(memory_.click_text("保存技能"));
  ASSERT_OK(memory_.wait_text("技能已保存，旧版本已保留"));
  // The history entry opens from its summary, and only then is its diff present.
  ASSERT_OK(memory_.driver().click(".skill-version summary"));
  auto diff = memory_.wait_for(
      "const diff = document.querySelector('.skill-version pre.diff');"
      "return diff !== null && diff.textContent.includes('- 第一版的步骤') &&"
      "    diff.textContent.includes('+ 第二版的步骤');",
      json::array());
  // On failure, the whole history text is printed next to the last answer.
  EXPECT_TRUE(diff) << diff.error() << " " << text_of(".skill-history").dump();
}

// How `arguments[0]`'s text stands out from its background (over the white card), as the
// contrast ratio of text against its background.
constexpr std::string_view kContrast = R"(
  const element = document.querySelector(arguments[0]);
  if (!element) return null;
  const channels = (text) => (text.match(/[\d.]+/g) || []).map(Number);
  const linear = (value) => {
    const v = value / 255;
    return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  };
  const luminance = ([r, g, b]) => 0.2126 * linear(r) + 0.7152 * linear(g) + 0.0722 * linear(b);
  const style = getComputedStyle(element);
  const [r, g, b, alpha = 1] = channels(style.backgroundColor);
  const ground = [r, g, b].map((c) => c * alpha + 255 * (1 - alpha));
  const [light, dark] = [luminance(ground), luminance(channels(style.color))].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
)";

// Reads the top bar's height and the module navigation's top edge. Equal readings before and after
// the lock button appears mean the bar kept its height and nothing below it moved.
constexpr std::string_view kFrame = R"(
  const bar = document.querySelector('.quorl-topbar').getBoundingClientRect();
  const nav = document.querySelector('.quorl-module-nav').getBoundingClientRect();
  return {bar: bar.height, nav: nav.top};
)";

// What of the excerpt of the catalogue item titled `arguments[0]` runs past its own box.
constexpr std::string_view kExcerptOverflow = R"(
  const item = Array.from(document.querySelectorAll('.catalog-item'))
      .find((element) => element.querySelector('.catalog-title')?.textContent === arguments[0]);
  const excerpt = item?.querySelector('.catalog-excerpt');
  return excerpt ? excerpt.scrollWidth - excerpt.clientWidth : null;
)";

// The standard-layout list of the open dialog: its height and that of its content.
constexpr std::string_view kLayoutList = R"(
  const list = document.querySelector('[role=dialog] .set-layout');
  if (!list || list.children.length === 0) return null;
  return {height: list.clientHeight, content: list.scrollHeight};
)";

// A condition that holds once `measure` answers anything but null.
std::string answers(std::string_view measure) {
  // The measurement runs inside an arrow function, so its `return` yields a value that can be
  // compared. An arrow function has no `arguments` of its own, so arguments[0] inside it still
  // reaches the script's arguments. For example, answers(kExcerptOverflow) with ["无断点摘要"] becomes
  // true once that item's excerpt exists.
  return "return (() => {" + std::string(measure) + "})() !== null;";
}

TEST_F(MemoryE2E, TheFrameBadgesExcerptsAndDialogListsHoldTheirShapeInTheEngine) {
  // 300 'W' characters give a line with no place to break. The file is written before the pages
  // open, so the catalogue lists it.
  write_text(memory_.library() / "docs" / "unbroken-e2e.md",
             "# 无断点摘要\n\n" + std::string(300, 'W') + "\n");
  ASSERT_OK(memory_.open_memory_from_workspace());

  // The grey badge of the permission ("待核对", "未授权") is text and must read as text.
  ASSERT_OK(memory_.wait_for("return document.querySelector('.quorl-status .badge') !== null;",
                             json::array()));
  // kContrast blends the badge's background over white as c·alpha + 255·(1−alpha), so a
  // transparent background counts as white. Black text on white gives (1+0.05)/(0+0.05) = 21, and
  // the check below asks for at least 4.5.
  auto contrast = memory_.script(kContrast, json::array({".quorl-status .badge:not(.teal)"}));
  ASSERT_TRUE(contrast && contrast->is_number())
      << (contrast ? contrast->dump() : contrast.error());
  EXPECT_GE(contrast->get<double>(), 4.5);

  // The lock button coming into the top bar moves nothing below it.
  auto before = memory_.script(kFrame);
  ASSERT_TRUE(before) << before.error();
  // Setting up the lock is what makes the 锁定 button appear in the top bar after the reload.
  ASSERT_OK(
      memory_.brain("setupAppLock",
                    json::array({{{"pin", "2580"}, {"confirmPin", "2580"}, {"idleMinutes", 0}}})));
  ASSERT_OK(memory_.load_memory("#projects"));
  ASSERT_OK(
      memory_.wait_for("return Array.from(document.querySelectorAll('.quorl-topbar "
                       "button')).some((b) => b.textContent === '锁定');",
                       json::array()));
  // A failed script gives null json, which cannot equal the earlier object.
  EXPECT_EQ(memory_.script(kFrame).value_or(json()), *before);

  // An excerpt without a single break stays inside its card.
  ASSERT_OK(memory_.load_memory("#memory"));
  ASSERT_OK(memory_.driver().type(".files-heading input[type=search]", "无断点摘要"));
  ASSERT_OK(memory_.wait_for(answers(kExcerptOverflow), json::array({"无断点摘要"})));
  // scrollWidth − clientWidth is 0 only when nothing runs past the excerpt's box; null means the
  // item was not found.
  EXPECT_EQ(memory_.script(kExcerptOverflow, json::array({"无断点摘要"})).value_or(json()), 0);

  // Folder management of a "brain" test library shows its standard layout, however long the
  // dialog runs.
  write_text(memory_.library().parent_path().parent_path() / "Memory" / "settings.json",
             R"({"testMode": true})");
  // Both folders sit under the world's root, away from the workspace volume.
  const fs::path remote = memory_.world().root() / "test-remote";
  const fs::path folder = memory_.world().root() / "brain-test";
  fs::create_directories(remote);
  fs::create_directories(folder);
  // The connection profile is local, with `remote` as its root; the library created next refers to
  // it by its id "e2e-test".
  ASSERT_OK(memory_.brain("saveProfile", json::array({{{"id", "e2e-test"},
                                                       {"name", "测试连接"},
                                                       {"kind", "local"},
                                                       {"scope", "test"},
                                                       {"localRoot", remote.string()}}})));
  ASSERT_OK(memory_.brain("createLibrary", json::array({{{"name", "大脑测试库"},
                                                         {"category", "brain"},
                                                         {"localPath", folder.string()},
                                                         {"profileId", "e2e-test"},
                                                         {"template", "brain"},
                                                         {"syncMode", "sync"}}})));
  ASSERT_OK(memory_.load_memory("#settings"));
  ASSERT_OK(memory_.wait_text("大脑测试库"));
  // The first button of the row containing the library's name is clicked. If no row matches, the
  // script throws and the call fails.
  ASSERT_OK(memory_.script(
      "Array.from(document.querySelectorAll('.set-library-row'))"
      "    .find((row) => row.textContent.includes('大脑测试库')).querySelector('button').click();"
      "return true;"));
  ASSERT_OK(memory_.click_text("目录管理"));
  // kLayoutList gives null until the list exists and has children, so the measurement below reads
  // a filled list.
  ASSERT_OK(memory_.wait_for(answers(kLayoutList), json::array()));
  auto layout = memory_.script(kLayoutList);
  ASSERT_TRUE(layout && layout->is_object()) << (layout ? layout->dump() : layout.error());
  EXPECT_GT((*layout)["height"].get<double>(), 0) << layout->dump();
  // The list must show its whole content or at least 200 pixels of it. With 150 of content, the
  // height must reach 150; with 600, it must reach 200.
  EXPECT_GE((*layout)["height"].get<double>(), std::min((*layout)["content"].get<double>(), 200.0))
      << layout->dump();
}

}  // namespace
}  // namespace quorl::e2e

// The project-memory pages by the keyboard alone, in the real client: each dialog opened by
// Return takes the focus to its first field, Tab and Shift+Tab go round its own controls, and
// Escape gives the focus back to the button that opened it; the app lock's recovery code takes
// the focus once the PIN is saved; the memory page's tabs follow the arrow keys. Keys are
// pressed on the real keyboard (XTest through xdotool), since the driver's input commands are
// not available with this engine, and this engine names some key presses in its own way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "harness/xdotool.h"
#include "memory/memory_world.h"

namespace quorl::e2e {
namespace {

#define ASSERT_OK(expr)                                                   \
  do {                                                                    \
    auto quorl_result_ = (expr);                                          \
    ASSERT_TRUE(quorl_result_) << #expr << ": " << quorl_result_.error(); \
  } while (0)

// The focused element, told apart as the tests need it: in the top dialog or on the page, and
// its field's label or its own text ("body" when no control has it).
constexpr std::string_view kFocused = R"(
  const active = document.activeElement;
  if (!active || active === document.body) return 'body';
  const dialogs = document.querySelectorAll('[role=dialog]');
  const top = dialogs[dialogs.length - 1];
  const place = top && top.contains(active) ? 'dialog' : active === top ? 'dialog itself' : 'page';
  const label = active.closest('label');
  const named = label ? label.querySelector('span') : active;
  return place + ' ' + (named ? named.textContent.trim() : active.tagName.toLowerCase());
)";

// Records, at every key's release but a modifier's, the element that then has the focus: a key's
// whole effect on the focus has come about by its release, and the page sees the keys in order.
constexpr std::string_view kRecordKeys = R"(
  window.keysSeen = [];
  if (!window.recordingKeys) {
    window.recordingKeys = true;
    document.addEventListener('keyup', (event) => {
      if (!['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) window.keysSeen.push(window.describeFocus());
    }, true);
  }
)";

class KeyboardE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = memory_.open_workspace();
    ASSERT_TRUE(opened) << opened.error();
    ASSERT_OK(memory_.open_memory_from_workspace());
  }

  // Presses keys on the real keyboard into the client's window, one after the other (xdotool's
  // key names: "Return", "Tab", "shift+Tab"), and answers the focused element after each.
  std::vector<std::string> keys(const std::vector<std::string>& pressed) {
    auto seen = press(pressed);
    EXPECT_TRUE(seen) << (seen ? "" : seen.error());
    return seen ? *seen : std::vector<std::string>{};
  }

  Result<std::vector<std::string>> press(const std::vector<std::string>& pressed) {
    QUORL_TRY(memory_.script("window.describeFocus = () => { " + std::string(kFocused) + " };\n" +
                             std::string(kRecordKeys)));
    QUORL_TRY(press_keys_in_client(pressed));
    QUORL_TRY(memory_.wait_for("return window.keysSeen.length >= arguments[0];",
                               json::array({pressed.size()})));
    auto seen = QUORL_TRY(memory_.script("return window.keysSeen;"));
    return seen.get<std::vector<std::string>>();
  }

  std::string focused() {
    auto value = memory_.script(kFocused);
    return value ? value->get<std::string>() : "error: " + value.error();
  }

  // Puts the focus on the first enabled element matching `css` whose text is `text`.
  void focus(std::string_view text, std::string_view css = "button") {
    auto found = memory_.wait_for(
        "const [css, text] = arguments;"
        "const found = Array.from(document.querySelectorAll(css))"
        "    .find((e) => e.textContent.trim() === text && !e.disabled);"
        "if (found) found.focus();"
        "return found !== undefined && document.activeElement === found;",
        json::array({css, text}));
    ASSERT_TRUE(found) << "cannot focus " << text << ": " << found.error();
  }

  // How many controls the top dialog has for Tab to stop at.
  int dialog_controls() {
    auto count = memory_.script(R"(
      const dialogs = document.querySelectorAll('[role=dialog]');
      const top = dialogs[dialogs.length - 1];
      return Array.from(top.querySelectorAll('button, input, select, textarea, a[href], [tabindex]'))
          .filter((e) => e.tabIndex >= 0 && !e.disabled && e.getClientRects().length > 0).length;
    )");
    EXPECT_TRUE(count) << count.error();
    return count ? count->get<int>() : 0;
  }

  // Return on the button `opener` opens a dialog on its field `field`; a round of Tab, and
  // Shift+Tab from its ×, stay in it; Escape closes it and gives the focus back to `opener`.
  void round_trip(std::string_view opener, std::string_view field) {
    SCOPED_TRACE(std::string(opener));
    ASSERT_NO_FATAL_FAILURE(focus(opener));
    const std::string on_field = "dialog " + std::string(field);
    EXPECT_EQ(keys({"Return"}), std::vector<std::string>{on_field});
    ASSERT_OK(memory_.wait_for("return document.querySelector('[role=dialog]') !== null;",
                               json::array()));
    // Twice as many presses as the dialog has controls (a date field takes one per part).
    const auto round = keys(std::vector<std::string>(2 * dialog_controls(), "Tab"));
    for (const auto& stop : round) EXPECT_TRUE(stop.starts_with("dialog ")) << stop;
    EXPECT_NE(std::ranges::find(round, on_field), round.end())
        << "Tab never came round: " << testing::PrintToString(round);
    ASSERT_NO_FATAL_FAILURE(focus("×", "[role=dialog] .dialog-head button"));
    const auto back = keys({"shift+Tab"});
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(back.front().starts_with("dialog ") && back.front() != "dialog ×") << back.front();
    EXPECT_EQ(keys({"Escape"}), std::vector<std::string>{"page " + std::string(opener)});
    EXPECT_TRUE(memory_.wait_for("return document.querySelector('[role=dialog]') === null;",
                                 json::array()));
  }

  void open_settings() {
    ASSERT_OK(memory_.load_memory("#settings"));
    ASSERT_OK(memory_.wait_text("默认即可使用；需要时再改。"));
  }

  // Return on "高级" unfolds the block with the projects and the app lock.
  void open_advanced() {
    ASSERT_NO_FATAL_FAILURE(focus("高级", "summary"));
    keys({"Return"});
    ASSERT_OK(memory_.wait_for("return document.querySelector('details.set-advanced-block').open;",
                               json::array()));
  }

  MemoryWorld memory_;
};

TEST_F(KeyboardE2E, TheMemoryDialogsHoldTheFocusAndGiveItBackToTheirOpener) {
  ASSERT_OK(memory_.load_memory("#memory"));
  ASSERT_NO_FATAL_FAILURE(round_trip("记一条", "标题"));

  // The tabs: one stop, the arrow keys, Home and End choose and focus.
  ASSERT_NO_FATAL_FAILURE(focus("资料", "[role=tab]"));
  EXPECT_EQ(keys({"Right", "End", "Home", "Left"}),
            (std::vector<std::string>{"page 记录", "page 待确认", "page 资料", "page 待确认"}));
  EXPECT_TRUE(
      memory_.wait_for("const tab = document.querySelector('[role=tab][aria-selected=true]');"
                       "const panel = document.querySelector('[role=tabpanel]');"
                       "return tab.textContent === '待确认' && tab.tabIndex === 0 &&"
                       "    panel.getAttribute('aria-labelledby') === tab.id &&"
                       "    document.querySelectorAll('[role=tab][tabindex=\"0\"]').length === 1;",
                       json::array()));

  ASSERT_NO_FATAL_FAILURE(open_settings());
  ASSERT_NO_FATAL_FAILURE(round_trip("设置备份", "连接名称"));
  ASSERT_NO_FATAL_FAILURE(round_trip("添加文件夹", "资料库名称"));
  ASSERT_NO_FATAL_FAILURE(open_advanced());
  ASSERT_NO_FATAL_FAILURE(round_trip("新建项目", "资料库"));
}

TEST_F(KeyboardE2E, TheRecoveryCodeTakesTheFocusOnceThePinIsSaved) {
  ASSERT_NO_FATAL_FAILURE(open_settings());
  ASSERT_NO_FATAL_FAILURE(open_advanced());
  ASSERT_NO_FATAL_FAILURE(focus("启用应用锁"));
  EXPECT_EQ(keys({"Return"}), std::vector<std::string>{"dialog 新的四位 PIN"});
  EXPECT_EQ(keys({"2", "5", "8", "0", "Tab", "2", "5", "8", "0"}).back(), "dialog 再次输入 PIN");
  keys({"Return"});
  ASSERT_OK(memory_.wait_text("请保存新的恢复码"));
  auto kept =
      memory_.wait_for("return window.describeFocus() === 'dialog 我已保存恢复码';", json::array());
  ASSERT_TRUE(kept) << "the focus is on " << focused();
  // "完成" waits for the box: the round is the ×, "复制恢复码" and the box.
  EXPECT_EQ(keys({"Tab", "Tab", "Tab"}),
            (std::vector<std::string>{"dialog ×", "dialog 复制恢复码", "dialog 我已保存恢复码"}));
  // Done, the focus goes to the first of the buttons that took the place of "启用应用锁".
  EXPECT_EQ(keys({"space", "Tab", "Return"}),
            (std::vector<std::string>{"dialog 我已保存恢复码", "dialog 完成", "page 立即锁定"}));
}

TEST_F(KeyboardE2E, EscapeOnTurningTheAppLockOffGivesTheFocusBack) {
  auto set_up = memory_.brain(
      "setupAppLock", json::array({{{"pin", "2580"}, {"confirmPin", "2580"}, {"idleMinutes", 0}}}));
  ASSERT_TRUE(set_up) << set_up.error();
  ASSERT_NO_FATAL_FAILURE(open_settings());
  ASSERT_NO_FATAL_FAILURE(open_advanced());
  ASSERT_NO_FATAL_FAILURE(focus("关闭应用锁"));
  EXPECT_EQ(keys({"Return", "Escape"}),
            (std::vector<std::string>{"dialog 当前 PIN", "page 关闭应用锁"}));
}

// A block that folds open by the keyboard shows where the focus is, as the buttons do: a ring,
// not an underline of its heading alone.
TEST_F(KeyboardE2E, TheFoldingBlockOfCustomPermissionsShowsItsFocusRing) {
  ASSERT_OK(memory_.load_memory("#projects"));
  ASSERT_OK(memory_.click_text("接入授权"));
  ASSERT_NO_FATAL_FAILURE(focus("自定义权限（高级）", "summary"));
  EXPECT_EQ(keys({"shift+Tab", "Tab"}).back(), "page 自定义权限（高级）");
  auto ring = memory_.script(
      "const style = getComputedStyle(document.activeElement);"
      "return style.outlineStyle + ' ' + style.outlineWidth;");
  ASSERT_TRUE(ring) << ring.error();
  EXPECT_EQ(ring->get<std::string>(), "solid 2px");
}

// Where the focus goes while a control pressed by Return works and after, by real key presses: a
// control disabled as it works leaves the focus on the block around it, ringed and in view, and
// gets it back once enabled; one gone in a redraw leaves it to what took its place.
class KeptFocusE2E : public KeyboardE2E {
 protected:
  // Starts a trail of the elements the focus rests on, one entry per change ("body" when it
  // falls to the page's body): a block holding the focus is told with its heading, its ring and
  // whether it is in view. Read as the focus comes to an element, and a task after it leaves one
  // or the page changes: the page settles the focus within the task of its change, and only what
  // stands after it is where a key could land.
  void start_trail() {
    ASSERT_OK(memory_.script("window.describeFocus = () => { " + std::string(kFocused) + " };\n" +
                             std::string(kFocusTrail)));
  }

  std::vector<std::string> trail() {
    auto seen = memory_.script("return window.focusTrail;");
    EXPECT_TRUE(seen) << seen.error();
    return seen ? seen->get<std::vector<std::string>>() : std::vector<std::string>{};
  }

  // Waits until the focus is on what `describeFocus` names `expected`.
  void wait_focus(std::string_view expected) {
    auto reached = memory_.wait_for("return window.describeFocus() === arguments[0];",
                                    json::array({expected}));
    EXPECT_TRUE(reached) << "waiting for " << expected << ", the focus is on " << focused()
                         << "; trail " << testing::PrintToString(trail());
  }

  // The memory service's data folder inside the unlocked volume, where its choosers read what
  // they answer next.
  std::filesystem::path data_folder() const {
    return memory_.library().parent_path().parent_path() / "Memory";
  }

  static void write_file(const std::filesystem::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
  }

  static constexpr std::string_view kFocusTrail = R"(
    const describe = () => {
      const active = document.activeElement;
      if (!active || !active.hasAttribute('data-focus-keeper')) return window.describeFocus();
      const box = active.getBoundingClientRect();
      const style = getComputedStyle(active);
      const shown = box.bottom > 0 && box.top < window.innerHeight ? 'in view' : 'out of view';
      const heading = active.querySelector('h2');
      return ['block', heading ? heading.textContent.trim() : active.className, style.outlineStyle,
              style.outlineWidth, shown].join(' ');
    };
    window.focusTrail = [];
    const note = () => {
      const seen = describe();
      if (window.focusTrail[window.focusTrail.length - 1] !== seen) window.focusTrail.push(seen);
    };
    if (window.focusTrailWatch) window.focusTrailWatch.disconnect();
    window.focusTrailWatch = new MutationObserver(() => setTimeout(note));
    window.focusTrailWatch.observe(document.body, {subtree: true, childList: true, attributes: true,
                                                   attributeFilter: ['disabled']});
    if (!window.focusTrailEvents) {
      window.focusTrailEvents = true;
      document.addEventListener('focusin', () => window.focusTrailNote(), true);
      document.addEventListener('focusout', () => setTimeout(() => window.focusTrailNote()), true);
    }
    window.focusTrailNote = note;
    note();
  )";
};

TEST_F(KeptFocusE2E, BackingUpByKeysKeepsTheFocusInTheBackupSectionAndTheVersionsOpenOnTheirList) {
  const auto disk = memory_.world().root() / "outside" / "usb";
  std::filesystem::create_directories(disk);
  write_file(data_folder() / "standin-pickers.json",
             json({{"chooseDirectory", json::array({disk.string()})}}).dump());
  write_file(memory_.library() / "键盘核对.md", "# 键盘核对\n");
  ASSERT_NO_FATAL_FAILURE(open_settings());

  // "设置备份" saved by Return: the dialog goes with the view it was opened from, and the focus
  // follows the section drawn anew, through "一起备份" while the library joins, to "立即备份".
  ASSERT_NO_FATAL_FAILURE(focus("设置备份"));
  EXPECT_EQ(keys({"Return"}), std::vector<std::string>{"dialog 连接名称"});
  ASSERT_OK(memory_.click_text("本地文件夹或移动硬盘"));
  ASSERT_OK(memory_.click_text("选择", "[role=dialog] button"));
  ASSERT_OK(memory_.wait_for(
      "return document.querySelector('[role=dialog] input[readonly]').value === arguments[0];",
      json::array({disk.string()})));
  ASSERT_OK(memory_.script(
      "document.querySelector('[role=dialog] form input:not([readonly])').focus();"));
  start_trail();
  keys({"Return"});
  ASSERT_OK(memory_.wait_text("已加入备份，每天 22:00 自动备份。"));
  wait_focus("page 立即备份");
  for (const auto& stop : trail()) EXPECT_NE(stop, "body") << testing::PrintToString(trail());

  // "立即备份" by Return: its section holds the focus, ringed and in view, while the backup
  // runs, and gives it back after.
  start_trail();
  keys({"Return"});
  ASSERT_OK(
      memory_.wait_for("return document.body.innerText.includes('已完成 1 个资料库的云端备份。');",
                       json::array(), std::chrono::seconds(60)));
  wait_focus("page 立即备份");
  EXPECT_EQ(trail(), (std::vector<std::string>{"page 立即备份", "block 备份 solid 2px in view",
                                               "page 立即备份"}));

  // The recovery page's "版本": the dialog opens on its ×, and the first version's button takes
  // the focus once the list comes.
  ASSERT_OK(memory_.click_text("找回资料"));
  ASSERT_NO_FATAL_FAILURE(focus("版本", ".set-recovery-files button"));
  start_trail();
  keys({"Return"});
  wait_focus("dialog 恢复此版本");
}

TEST_F(KeptFocusE2E, UnlockingByPinGivesTheFocusBackToTheControlThatLocked) {
  ASSERT_OK(
      memory_.brain("setupAppLock",
                    json::array({{{"pin", "2580"}, {"confirmPin", "2580"}, {"idleMinutes", 0}}})));
  ASSERT_NO_FATAL_FAILURE(open_settings());
  // The settings' "立即锁定", in the folded block, which is unfolded again after.
  ASSERT_NO_FATAL_FAILURE(open_advanced());
  ASSERT_NO_FATAL_FAILURE(focus("立即锁定"));
  keys({"Return"});
  ASSERT_OK(memory_.wait_text("暂时离开，安心回来"));
  const auto typed = keys({"2", "5", "8", "0", "Return"});
  ASSERT_FALSE(typed.empty());
  EXPECT_EQ(typed.front(), "page PIN");
  wait_focus("page 立即锁定");

  // The top bar's "锁定".
  ASSERT_NO_FATAL_FAILURE(focus("锁定", ".quorl-topbar button"));
  keys({"Return"});
  ASSERT_OK(memory_.wait_text("暂时离开，安心回来"));
  keys({"2", "5", "8", "0", "Return"});
  wait_focus("page 锁定");
}

TEST_F(KeptFocusE2E, SavingAnAgentsPermissionsByKeysKeepsTheFocusInTheEditor) {
  ASSERT_OK(memory_.load_memory("#projects"));
  ASSERT_OK(memory_.click_text("接入授权"));
  ASSERT_NO_FATAL_FAILURE(focus("自定义权限（高级）", "summary"));
  keys({"Return"});
  ASSERT_OK(memory_.wait_for("return document.querySelector('details.access-editor').open;",
                             json::array()));
  // A new agent, named, then saved by Return.
  ASSERT_NO_FATAL_FAILURE(focus("添加智能体"));
  keys({"Return"});
  ASSERT_OK(memory_.driver().type(".access-editor .agent-form input[type=text]", "键盘助手"));
  ASSERT_NO_FATAL_FAILURE(focus("保存权限"));
  start_trail();
  keys({"Return"});
  ASSERT_OK(memory_.wait_text("智能体权限已保存"));
  wait_focus("page 保存权限");
  const auto seen = trail();
  for (const auto& stop : seen) EXPECT_NE(stop, "body") << testing::PrintToString(seen);
  EXPECT_NE(std::ranges::find(seen, "block access-editor-body solid 2px in view"), seen.end())
      << testing::PrintToString(seen);
}

// Where the focus is between the screens: in the settings page's folding "高级" block, elsewhere
// in the screen, or outside it (the sidebar, the top bar), with the element's kind and text.
constexpr std::string_view kScreenFocus = R"(
  const active = document.activeElement;
  if (!active || active === document.body) return 'body';
  const screen = document.querySelector('.quorl-content');
  const where = !screen || !screen.contains(active) ? 'outside'
      : active.closest('.set-advanced-block') ? 'advanced' : 'screen';
  return where + ' ' + active.tagName.toLowerCase() + ' ' + active.textContent.trim();
)";

namespace fs = std::filesystem;

// Moves between screens and through a library's files by the keyboard.
class KeyboardNavigationE2E : public KeyboardE2E {
 protected:
  // Waits until the focus is where kScreenFocus names `expected`.
  void expect_screen_focus(const std::string& expected) {
    auto there =
        memory_.wait_for("return (() => { " + std::string(kScreenFocus) + " })() === arguments[0];",
                         json::array({expected}), std::chrono::seconds(10));
    auto now = memory_.script(kScreenFocus);
    EXPECT_TRUE(there) << "wanted " << expected << ", the focus is on "
                       << (now ? now->dump() : now.error());
  }

  // A two-way test library on a test connection, holding `files` (relative paths) in its folder.
  void add_test_library(std::string_view name, const std::vector<std::string>& files) {
    const fs::path data = memory_.library().parent_path().parent_path() / "Memory";
    std::ofstream(data / "settings.json", std::ios::trunc) << R"({"testMode": true})";
    const fs::path remote = memory_.world().root() / "keyboard-remote";
    const fs::path folder = memory_.world().root() / "keyboard-library";
    fs::create_directories(remote);
    for (const auto& file : files) {
      fs::create_directories((folder / file).parent_path());
      std::ofstream(folder / file) << file << "\n";
    }
    ASSERT_OK(memory_.brain("saveProfile", json::array({{{"id", "keyboard-test"},
                                                         {"name", "测试连接"},
                                                         {"kind", "local"},
                                                         {"scope", "test"},
                                                         {"localRoot", remote.string()}}})));
    ASSERT_OK(memory_.brain("createLibrary", json::array({{{"name", name},
                                                           {"category", "brain"},
                                                           {"localPath", folder.string()},
                                                           {"profileId", "keyboard-test"},
                                                           {"syncMode", "sync"}}})));
  }

  // Opens the test library's page by Return on its row of the settings page, and waits for its
  // `rows` files and folders.
  void open_test_library(std::size_t rows) {
    ASSERT_NO_FATAL_FAILURE(open_settings());
    ASSERT_OK(memory_.wait_text("键盘库"));
    ASSERT_OK(memory_.script(
        "Array.from(document.querySelectorAll('.set-library-row'))"
        "    .find((row) => row.textContent.includes('键盘库')).querySelector('button').focus();"
        "return true;"));
    keys({"Return"});
    ASSERT_OK(memory_.wait_for(
        "return document.querySelectorAll('.set-table input[type=radio]').length === "
        "arguments[0];",
        json::array({rows})));
  }

  // The texts of the chosen row's actions, in order.
  std::vector<std::string> chosen_actions() {
    auto texts = memory_.script(
        "return Array.from(document.querySelectorAll('.set-table .set-selection button'))"
        "    .map((button) => button.textContent.trim());");
    EXPECT_TRUE(texts) << texts.error();
    return texts ? texts->get<std::vector<std::string>>() : std::vector<std::string>{};
  }

  std::string chosen_row() {
    auto row = memory_.script(
        "const row = document.querySelector('.set-table tbody tr.is-selected');"
        "return row ? row.cells[0].textContent.trim() : '';");
    return row ? row->get<std::string>() : "error: " + row.error();
  }
};

// Return on a link of the settings page puts the focus on the sub-page's heading, from where Tab
// goes on in the sub-page; Return on "‹ 返回设置" gives it back to the link, its block unfolded.
TEST_F(KeyboardNavigationE2E, TheSettingsSubPagesTakeTheFocusToTheirHeadingAndGiveItBack) {
  ASSERT_NO_FATAL_FAILURE(open_settings());
  ASSERT_NO_FATAL_FAILURE(open_advanced());
  struct Case {
    std::string link;
    std::string heading;
  };
  const Case cases[] = {{"找回资料", "找回资料"},
                        {"备份详情", "云端备份"},
                        {"完整导入导出", "完整导入导出"},
                        {"冲突处理", "冲突处理"}};
  for (const auto& [link, heading] : cases) {
    SCOPED_TRACE(link);
    ASSERT_NO_FATAL_FAILURE(focus(link, ".set-advanced-block .set-links button"));
    keys({"Return"});
    expect_screen_focus("screen h1 " + heading);
    keys({"Tab"});
    // Tab goes on from the heading (to the screen's first control after it, or past the screen
    // when it holds none), not from the sidebar.
    auto onward = memory_.script(
        "return Boolean(document.querySelector('.quorl-content h1')"
        "    .compareDocumentPosition(document.activeElement) & "
        "Node.DOCUMENT_POSITION_FOLLOWING);");
    EXPECT_EQ(onward.value_or(json()), json(true)) << "Tab from the heading went to " << focused();
    ASSERT_NO_FATAL_FAILURE(focus("‹ 返回设置"));
    keys({"Return"});
    expect_screen_focus("advanced button " + link);
  }
}

// A library's files by the keyboard alone: Tab stops once in the list, Space and the arrow keys
// choose a row, Tab goes on to the chosen row's actions (renaming and deleting in a test library
// among them), Return opens a file or enters a folder.
TEST_F(KeyboardNavigationE2E, ALibrarysFilesAreChosenAndOpenedByKeys) {
  ASSERT_NO_FATAL_FAILURE(add_test_library("键盘库", {"a.md", "b.md", "notes/c.md"}));
  ASSERT_NO_FATAL_FAILURE(open_test_library(3));

  ASSERT_NO_FATAL_FAILURE(focus("完整回读校验"));
  EXPECT_EQ(keys({"Tab", "space"}), (std::vector<std::string>{"page notes", "page notes"}));
  EXPECT_EQ(chosen_row(), "notes");
  EXPECT_EQ(keys({"Down", "Down", "Up"}),
            (std::vector<std::string>{"page a.md", "page b.md", "page a.md"}));
  EXPECT_EQ(chosen_row(), "a.md");
  // The row's radio button shows where the focus is, though the engine does not count a focus
  // moved by the arrow keys as :focus-visible.
  auto ring = memory_.script(
      "const style = getComputedStyle(document.activeElement);"
      "return style.outlineStyle + ' ' + style.outlineWidth;");
  EXPECT_EQ(ring.value_or(json()), json("solid 2px"));

  const auto actions = chosen_actions();
  for (const std::string wanted : {"预览", "重命名 / 移动", "历史版本", "删除"})
    EXPECT_NE(std::ranges::find(actions, wanted), actions.end()) << wanted;
  std::vector<std::string> expected;
  for (const auto& action : actions) expected.push_back("page " + action);
  EXPECT_EQ(keys(std::vector<std::string>(actions.size(), "Tab")), expected);
  EXPECT_EQ(keys(std::vector<std::string>(actions.size(), "shift+Tab")).back(), "page a.md");

  // Return on a file shows it; Escape gives the focus back to its row.
  const auto shown = keys({"Return"});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_TRUE(shown.front().starts_with("dialog ")) << shown.front();
  EXPECT_EQ(keys({"Escape"}), std::vector<std::string>{"page a.md"});

  // Return on a folder enters it, the focus on its first row.
  keys({"Up", "Return"});
  auto entered = memory_.wait_for("return window.describeFocus() === 'page c.md';", json::array(),
                                  std::chrono::seconds(10));
  EXPECT_TRUE(entered) << "the focus is on " << focused();
}

// The last file deleted by keys goes with the row the focus was given back to: the row before it
// takes the focus. "立即同步" pressed by Return gives it back once the sync has run. Never the
// page's body.
TEST_F(KeyboardNavigationE2E, DeletingTheLastFileAndSyncingByKeysKeepTheFocusInTheLibrary) {
  ASSERT_NO_FATAL_FAILURE(add_test_library("键盘库", {"a.md", "b.md"}));
  ASSERT_NO_FATAL_FAILURE(open_test_library(2));

  ASSERT_NO_FATAL_FAILURE(focus("完整回读校验"));
  EXPECT_EQ(keys({"Tab", "Down"}), (std::vector<std::string>{"page a.md", "page b.md"}));
  const auto actions = chosen_actions();
  ASSERT_FALSE(actions.empty());
  ASSERT_EQ(actions.back(), "删除");
  EXPECT_EQ(keys(std::vector<std::string>(actions.size(), "Tab")).back(), "page 删除");
  EXPECT_EQ(keys({"Return", "Tab"}), (std::vector<std::string>{"dialog 取消", "dialog 删除"}));
  keys({"Return"});
  ASSERT_OK(memory_.wait_for(
      "return document.querySelectorAll('.set-table input[type=radio]').length === 1;",
      json::array()));
  auto kept = memory_.wait_for("return window.describeFocus() === 'page a.md';", json::array());
  EXPECT_TRUE(kept) << "the focus is on " << focused();

  ASSERT_NO_FATAL_FAILURE(focus("立即同步", ".set-library-actions button"));
  keys({"Return"});
  ASSERT_OK(memory_.wait_text("本轮同步已完成。"));
  auto back = memory_.wait_for("return window.describeFocus() === 'page 立即同步';", json::array());
  EXPECT_TRUE(back) << "the focus is on " << focused();
}

}  // namespace
}  // namespace quorl::e2e

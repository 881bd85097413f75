// The forms of the workspace page in the real client, clicked through against every stand-in:
// a node saved by hand and a refusal that keeps the form, an environment made from a link by
// the quick form, backups made and deleted from the backups form, and a node imported from a
// QR picture chosen in GTK's own file chooser. Each time the core stand-in's data changes, and
// the page shows the change after its refresh.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <qrencode.h>

#include <gtest/gtest.h>

#include <fstream>

#include "harness/page_calls.h"
#include "harness/xdotool.h"
#include "road/mount_table.h"
#include "road/road_world.h"
#include "support/base64.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kPassword = "forms workspace password";

#define ASSERT_OK(expr)                                                   \
  do {                                                                    \
    auto quorl_result_ = (expr);                                          \
    ASSERT_TRUE(quorl_result_) << #expr << ": " << quorl_result_.error(); \
  } while (0)

// A Shadowsocks link to a server on the loopback network.
std::string shadowsocks_link(std::string_view host, int port, std::string_view name) {
  return "ss://" + base64::encode_url_unpadded("aes-256-gcm:forms-secret") + "@" +
         std::string(host) + ":" + std::to_string(port) + "#" + std::string(name);
}

// A PNG of `text` as a QR code, each module 6 pixels wide with a quiet zone of four modules.
Status write_qr_png(const fs::path& file, const std::string& text) {
  constexpr int kScale = 6;
  QRcode* code = QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  if (code == nullptr) return fail("the QR encoder refused the text");
  const int modules = code->width;
  const int side = (modules + 8) * kScale;
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side);
  gdk_pixbuf_fill(picture, 0xffffffff);
  guchar* pixels = gdk_pixbuf_get_pixels(picture);
  const int stride = gdk_pixbuf_get_rowstride(picture);
  for (int y = 0; y < modules; ++y)
    for (int x = 0; x < modules; ++x) {
      if ((code->data[y * modules + x] & 1) == 0) continue;
      for (int dy = 0; dy < kScale; ++dy)
        for (int dx = 0; dx < kScale; ++dx) {
          guchar* p = pixels + ((y + 4) * kScale + dy) * stride + ((x + 4) * kScale + dx) * 3;
          p[0] = p[1] = p[2] = 0;
        }
    }
  const bool saved = gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr, nullptr);
  g_object_unref(picture);
  QRcode_free(code);
  if (!saved) return fail("cannot write " + file.string());
  return {};
}

class FormsE2E : public ::testing::Test {
 protected:
  FormsE2E()
      : world_({.client = QUORL_CLIENT_BINARY,
                .account_service = QUORL_ACCOUNT_SERVICE,
                .browser = QUORL_BROWSER,
                .account_origin = QUORL_ACCOUNT_ORIGIN}) {}

  // Signs in, binds this device and opens the workspace by clicking, as a person does.
  void SetUp() override {
    ASSERT_OK(world_.start());
    ASSERT_OK(world_.open_client());
    ASSERT_OK(
        driver().wait_until("return !document.getElementById('login').hidden && "
                            "!document.getElementById('login').disabled;"));
    ASSERT_OK(driver().click("#login"));
    auto signed_in = driver().wait_until(
        "return !document.getElementById('unlock').hidden && "
        "!document.getElementById('open').disabled;",
        90s);
    ASSERT_TRUE(signed_in) << signed_in.error() << world_.logs();
    ASSERT_OK(driver().type("#password", kPassword));
    ASSERT_OK(driver().click("#bind"));
    auto opened = driver().wait_until("return location.pathname.endsWith('index.html');", 90s);
    ASSERT_TRUE(opened) << opened.error() << world_.logs();
    const auto mounted = mounts_under(world_.volumes());
    ASSERT_EQ(mounted.size(), 1u) << "no workspace volume after opening";
    workspace_ = mounted.front().point / "Workspace";
    world_.write_control_host(workspace_);
  }

  WebDriver& driver() { return world_.driver(); }

  // Shows a section through its navigation button and waits until it is drawn.
  void show(std::string_view section) {
    ASSERT_OK(driver().click("#nav [data-section=\"" + std::string(section) + "\"]"));
    ASSERT_OK(driver().wait_until(
        "return document.querySelector('#nav [aria-current=page]')?.dataset.section === '" +
        std::string(section) + "' && document.querySelector('#page .heading') !== null;"));
  }

  // The core stand-in's own data, as it keeps it in the workspace.
  json core_data() const {
    auto data = json::parse(read_file(workspace_ / "quorl.json"), nullptr, false);
    return data.is_discarded() ? json::object() : data;
  }

  json page(std::string_view script, json args = json::array()) {
    auto value = driver().execute(script, std::move(args));
    EXPECT_TRUE(value) << script << ": " << value.error();
    return value ? *value : json();
  }

  Status wait_dialog_closed() {
    return driver().wait_until("return !document.getElementById('sheet').open;", 60s);
  }

  Status wait_form(std::string_view kind) {
    return driver().wait_until("return document.querySelector('#sheet[open] form[data-kind=\"" +
                               std::string(kind) + "\"]') !== null;");
  }

  // The error line of the open form once it shows: {text, kind}. A form that closed instead
  // fails as soon as it closed, not at the end of the wait.
  Result<json> form_error() {
    if (auto settled = driver().wait_until(
            "const sheet = document.getElementById('sheet');"
            "return !sheet.open || sheet.querySelector('.form-error:not([hidden])') !== null;",
            60s);
        !settled)
      return fail(settled.error());
    auto line = driver().execute(
        "const sheet = document.getElementById('sheet');"
        "if (!sheet.open) return null;"
        "const line = sheet.querySelector('.form-error');"
        "return {text: line.textContent, red: line.classList.contains('error')};");
    if (line && line->is_null()) return fail("the form closed instead of showing its error");
    return line;
  }

  // Answers GTK's file chooser titled `title` with `path`, typed into its location entry as a
  // person would. The path is kept to ASCII: xdotool types other characters by remapping a key
  // on the fly, which the chooser does not reliably see.
  Status answer_file_chooser(std::string_view title, const fs::path& path) {
    Result<std::string> found = fail("no chooser");
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline) {
      found = xdotool({"search", "--onlyvisible", "--name", std::string(title)});
      if (found && !found->empty()) break;
      std::this_thread::sleep_for(100ms);
    }
    if (!found || found->empty()) return fail("no file chooser titled " + std::string(title));
    const std::string window = found->substr(0, found->find('\n'));
    if (auto focused = xdotool({"windowfocus", "--sync", window}); !focused)
      return fail(focused.error());
    // A leading "/" opens the chooser's location entry with the path typed so far.
    if (auto typed = xdotool({"type", "--delay", "30", path.string()}); !typed)
      return fail(typed.error());
    if (auto entered = xdotool({"key", "Return"}); !entered) return fail(entered.error());
    return {};
  }

  RoadWorld world_;
  fs::path workspace_;
};

TEST_F(FormsE2E, AManualNodeIsSavedAndARefusalKeepsTheFormWithItsInput) {
  show("nodes");
  ASSERT_OK(driver().click("#page [data-action=node-manual]"));
  ASSERT_OK(wait_form("node-manual"));
  ASSERT_OK(driver().type("#sheet [name=name]", " 新加坡办公 01 "));
  ASSERT_OK(driver().click("#sheet [data-group=region][data-value=sg]"));
  ASSERT_OK(driver().click("#sheet [data-group=kind][data-value=http]"));
  ASSERT_OK(driver().type("#sheet [name=host]", "127.0.0.1"));
  ASSERT_OK(driver().clear("#sheet [name=port]"));
  ASSERT_OK(driver().type("#sheet [name=port]", "8080"));
  ASSERT_OK(driver().type("#sheet [name=username]", "shop"));
  ASSERT_OK(driver().type("#sheet [name=password]", "secret-pass"));
  ASSERT_OK(driver().click("#sheet button[type=submit]"));
  ASSERT_OK(wait_dialog_closed());

  const auto nodes = core_data()["nodes"];
  ASSERT_EQ(nodes.size(), 1u) << core_data().dump();
  EXPECT_EQ(nodes[0]["name"], "新加坡办公 01") << "the name is trimmed";
  EXPECT_EQ(nodes[0]["region"], "sg");
  EXPECT_EQ(nodes[0]["kind"], "http");
  EXPECT_EQ(nodes[0]["host"], "127.0.0.1");
  EXPECT_EQ(nodes[0]["port"], 8080);
  // The page shows the node after its refresh, and the core program's report in the bar.
  ASSERT_OK(
      driver().wait_until("return document.querySelector('#page article.node "
                          ".node-name')?.textContent === '新加坡办公 01';"));
  EXPECT_EQ(page("return document.querySelector('#page article.node .node-address').textContent;"),
            "127.0.0.1:8080");
  EXPECT_EQ(page("return document.getElementById('banner').textContent;"),
            "已添加节点“新加坡办公 01”（新加坡 · HTTP CONNECT）。");

  // A port the core program refuses: the form stays open with what was typed, and the message
  // is the core program's own.
  ASSERT_OK(driver().click("#page [data-action=node-manual]"));
  ASSERT_OK(wait_form("node-manual"));
  ASSERT_OK(driver().type("#sheet [name=name]", "第二个"));
  ASSERT_OK(driver().type("#sheet [name=host]", "127.0.0.2"));
  ASSERT_OK(driver().clear("#sheet [name=port]"));
  ASSERT_OK(driver().type("#sheet [name=port]", "99999"));
  ASSERT_OK(driver().click("#sheet button[type=submit]"));
  auto refusal = form_error();
  ASSERT_TRUE(refusal) << refusal.error();
  EXPECT_EQ(*refusal, (json{{"text", "端口须为 1 到 65535 之间的整数"}, {"red", true}}));
  EXPECT_EQ(page("return [document.getElementById('sheet').open,"
                 "  document.querySelector('#sheet [name=name]').value,"
                 "  document.querySelector('#sheet [name=port]').value];"),
            json::array({true, "第二个", "99999"}));
  EXPECT_EQ(core_data()["nodes"].size(), 1u) << "a refused node was kept";
}

TEST_F(FormsE2E, TheQuickFormMakesAnEnvironmentAndTheBackupsFormMakesAndDeletesABackup) {
  show("environments");
  ASSERT_OK(driver().click("#page [data-action=quick-new]"));
  ASSERT_OK(wait_form("quick"));
  ASSERT_OK(driver().type("#sheet [name=link]", shadowsocks_link("127.0.0.1", 8388, "quick")));
  ASSERT_OK(driver().type("#sheet [name=name]", "快速环境"));
  ASSERT_OK(driver().click("#sheet button[name=go][value='']"));
  ASSERT_OK(wait_dialog_closed());

  const auto data = core_data();
  ASSERT_EQ(data["environments"].size(), 1u) << data.dump();
  ASSERT_EQ(data["nodes"].size(), 1u) << data.dump();
  const auto& environment = data["environments"][0];
  EXPECT_EQ(environment["name"], "快速环境");
  EXPECT_EQ(environment["node_id"], data["nodes"][0]["id"]);
  // The new environment is selected and shown in its detail card.
  ASSERT_OK(driver().wait_until(
      "return document.querySelector('#page .env-detail h2')?.textContent === '快速环境' && "
      "document.querySelector('#page tr.selected')?.dataset.envRow === '" +
      environment["id"].get<std::string>() + "';"));

  // A backup made from the backups form: the form comes back with it in its list.
  ASSERT_OK(driver().click("#page .env-detail [data-action=env-backups]"));
  ASSERT_OK(wait_form("backups"));
  ASSERT_OK(driver().click("#sheet [data-backup=create]"));
  ASSERT_OK(driver().wait_until(
      "return document.querySelectorAll('#sheet[open] .backup-row').length === 1;", 60s));
  auto backups = core_data()["environments"][0]["backups"];
  ASSERT_EQ(backups.size(), 1u) << core_data().dump();
  EXPECT_EQ(backups[0]["kind"], "backup");

  // Deleting asks first; the list comes back empty.
  ASSERT_OK(driver().click("#sheet .backup-row [data-backup=delete]"));
  ASSERT_OK(driver().wait_until(
      "return document.querySelector('#sheet [data-action=confirm-yes]') !== null;"));
  ASSERT_OK(driver().click("#sheet [data-action=confirm-yes]"));
  ASSERT_OK(driver().wait_until(
      "return document.querySelector('#sheet[open] form[data-kind=backups] .empty') !== null;",
      60s));
  EXPECT_EQ(core_data()["environments"][0]["backups"].size(), 0u) << core_data().dump();
}

TEST_F(FormsE2E, ANodeIsImportedFromAQrPictureChosenInTheFileChooser) {
  const auto picture = world_.root() / "node-qr.png";
  const std::string link = shadowsocks_link("127.0.0.9", 9443, "qr");
  ASSERT_OK(write_qr_png(picture, link));

  show("nodes");
  ASSERT_OK(driver().click("#page [data-action=node-import]"));
  ASSERT_OK(wait_form("node-import"));
  ASSERT_OK(driver().click("#sheet [data-action=pick-picture]"));
  ASSERT_OK(answer_file_chooser("选择包含单个节点二维码的图片", picture));
  ASSERT_OK(
      driver().wait_until("return document.querySelector('#sheet .picture-name')?.textContent === "
                          "'将从这张图片读取：node-qr.png';"));
  ASSERT_OK(driver().click("#sheet button[type=submit]"));
  ASSERT_OK(wait_dialog_closed());

  const auto nodes = core_data()["nodes"];
  ASSERT_EQ(nodes.size(), 1u) << core_data().dump();
  EXPECT_EQ(nodes[0]["kind"], "shadowsocks");
  EXPECT_EQ(nodes[0]["host"], "127.0.0.9");
  EXPECT_EQ(nodes[0]["port"], 9443);
  ASSERT_OK(driver().wait_until(
      "return document.querySelector('#page article.node .node-address')?.textContent === "
      "'127.0.0.9:9443';"));
}

}  // namespace
}  // namespace quorl::e2e

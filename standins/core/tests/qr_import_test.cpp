// Nodes read from pictures of QR codes, made here with the QR encoder.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <qrencode.h>

#include <fstream>

#include "standin_fixture.h"
#include "support/base64.h"

namespace quorl::standin::test {
namespace {

using QrImport = StandinTest;

// Writes a PNG of `text` as a QR code (or a blank picture for an empty text), each module
// `scale` pixels wide with a quiet zone of four modules.
void write_qr_png(const std::filesystem::path& file, const std::string& text, int scale = 6) {
  // Version 0 lets the encoder pick the smallest version that fits; an empty text makes no code,
  // and the blank picture then takes the 21-module size of the smallest version.
  QRcode* code =
      text.empty() ? nullptr : QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1);
  const int modules = code != nullptr ? code->width : 21;
  // The quiet zone adds four modules on each side; for example 21 modules at scale 6 give (21 + 8)
  // * 6 = 174 pixels.
  const int side = (modules + 8) * scale;
  // RGB with no alpha channel at 8 bits per sample, so each pixel is 3 bytes, matching the * 3
  // offset below.
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, side, side);
  // Starts all white, so only dark modules need drawing.
  gdk_pixbuf_fill(picture, 0xffffffff);
  guchar* pixels = gdk_pixbuf_get_pixels(picture);
  // A row may be padded past side * 3 bytes, so row offsets use the row stride, not the width.
  const int stride = gdk_pixbuf_get_rowstride(picture);
  for (int y = 0; code != nullptr && y < modules; ++y) {
    for (int x = 0; x < modules; ++x) {
      // Only the low bit of each module byte marks a dark module; the other bits hold encoder
      // detail.
      if ((code->data[y * modules + x] & 1) == 0) continue;
      for (int dy = 0; dy < scale; ++dy) {
        for (int dx = 0; dx < scale; ++dx) {
          // The + 4 shifts every module past the quiet zone before scaling to pixels.
          guchar* p = pixels + ((y + 4) * scale + dy) * stride + ((x + 4) * scale + dx) * 3;
          p[0] = p[1] = p[2] = 0;
        }
      }
    }
  }
  ASSERT_TRUE(gdk_pixbuf_save(picture, file.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
  if (code != nullptr) QRcode_free(code);
}

// A Shadowsocks link whose user part is unpadded URL-safe base64 of method and secret, pointing at
// a host outside loopback.
const std::string kLink =
    "ss://" + base64::encode_url_unpadded("aes-256-gcm:qr-secret") + "@203.0.113.44:8443#qr";

// The same picture feeds import, node auth on the imported node's id, and quick environment
// creation; two nodes are expected after the three commands.
TEST_F(QrImport, NodeImportAuthAndQuickCreationReadThePicture) {
  const auto picture = root_ / "node.png";
  write_qr_png(picture, kLink);

  const std::string node =
      must({"node", "import", "--qr", picture.string()}).line_after("节点编号 ");
  must({"node", "auth", node, "--qr", picture.string()});
  const std::string environment =
      must({"env", "quick", "--qr", picture.string()}).line_after("环境编号 ");
  const auto report = state();
  ASSERT_EQ(report["nodes"].size(), 2u);
  EXPECT_EQ(report["nodes"][0]["kind"], "shadowsocks");
  EXPECT_EQ(report["nodes"][0]["host"], "203.0.113.44");
  EXPECT_EQ(report["nodes"][0]["port"], 8443);
  EXPECT_EQ(report["environments"][0]["id"], environment);
}

TEST_F(QrImport, PicturesWithoutAUsableCode) {
  const auto blank = root_ / "blank.png";
  write_qr_png(blank, "");
  const auto greeting = root_ / "greeting.png";
  write_qr_png(greeting, "hello");
  const auto not_a_picture = root_ / "notes.png";
  std::ofstream(not_a_picture) << "plain text";

  // A blank picture, a code whose text is not a share link, a file that is not an image, and a
  // missing file; the last two share one message.
  const std::vector<std::pair<std::filesystem::path, std::string>> cases = {
      {blank, "没有找到二维码"},
      {greeting, "只支持 ss:// 或 vless://"},
      {not_a_picture, "无法读取二维码图片"},
      {root_ / "missing.png", "无法读取二维码图片"},
  };
  for (const auto& [picture, expected] : cases) {
    const Outcome refused = run({"node", "import", "--qr", picture.string()});
    EXPECT_NE(refused.exit_status, 0) << picture;
    EXPECT_NE(refused.err.find(expected), std::string::npos) << picture << ": " << refused.err;
  }
  // None of the refused pictures stored a node.
  EXPECT_TRUE(state()["nodes"].empty());
}

}  // namespace
}  // namespace quorl::standin::test

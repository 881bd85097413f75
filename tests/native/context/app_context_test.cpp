/*
 * Checks the context that build_app_context assembles: configuration values, package fields,
 * embedded assets, the page API scripts and the default window icon. The icon test decodes the
 * first bundle icon from the source tree with a small PNG reader built on zlib alone, and compares
 * its pixels with the context's RGBA buffer, so the context's decoding is checked against
 * independent code.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "app/app_context.h"
#include "test_files.h"

#include "framework/page-api/page_api.h"

namespace quorl::app {
namespace {

TEST(AppContext, HoldsTheApplicationsOwnValues) {
  const fw::AppContext context = build_app_context();
  const fw::Config& config = context.config;
  EXPECT_EQ(config.product_name, "Quorl");
  EXPECT_EQ(config.version, "0.4.1");
  EXPECT_EQ(config.identifier, "com.velun.quorl");
  ASSERT_EQ(config.windows.size(), 1u);
  const fw::WindowConfig& window = config.windows[0];
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.title, "Quorl");
  EXPECT_EQ(window.url, "index.html");
  EXPECT_EQ(window.width, 1280);
  EXPECT_EQ(window.height, 820);
  EXPECT_EQ(window.min_width, 1080);
  EXPECT_EQ(window.min_height, 680);
  EXPECT_EQ(config.content_security_policy,
            "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
            "connect-src ipc: http://ipc.localhost");
  EXPECT_FALSE(config.asset_protocol_enabled);
  EXPECT_TRUE(config.global_page_api);
  EXPECT_EQ(config.bundle_icons, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                           "icons/128x128@2x.png",
                                                           "icons/icon.icns", "icons/icon.ico"}));

  EXPECT_EQ(context.package.name, "Quorl");
  EXPECT_EQ(context.package.major, 0);
  EXPECT_EQ(context.package.minor, 4);
  EXPECT_EQ(context.package.patch, 1);
  EXPECT_EQ(context.package.description, "Quorl 客户端外壳：窗口、界面与核心程序之间的桥");
  EXPECT_EQ(context.package.crate_name, "quorl-client");

  // Asserted before use, so an empty assets pointer fails the test instead of crashing the run on
  // the next line.
  ASSERT_TRUE(context.assets);
  EXPECT_TRUE(context.assets->get("/vault.html").has_value());
  // Nothing is read from disk: a fresh build of the context is the same every time.
  EXPECT_EQ(build_app_context().default_window_icon.rgba, context.default_window_icon.rgba);
}

TEST(AppContext, PageApiScriptsAreTheFrameworksCoreThenDialog) {
  const auto scripts = build_app_context().page_api_scripts;
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0], fw::page_api::core_script());
  EXPECT_EQ(scripts[1], fw::page_api::dialog_script());
}

// The pixels of a non-interlaced 8-bit RGBA PNG whose rows all use filter 0, the form the icon
// script writes, read with zlib alone.
std::vector<uint8_t> plain_png_pixels(const std::string& png, int& width, int& height) {
  // Reads a big-endian 32-bit number, the byte order PNG uses for chunk lengths and sizes; each
  // char goes through uint8_t first so bytes above 127 do not sign-extend.
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t(png[at])) << 24) | (uint32_t(uint8_t(png[at + 1])) << 16) |
           (uint32_t(uint8_t(png[at + 2])) << 8) | uint32_t(uint8_t(png[at + 3]));
  };
  std::string packed;
  // Walks chunks from just past the 8-byte signature; each chunk is a 4-byte length, a 4-byte
  // type, its data and a 4-byte checksum, hence the step of 12 plus length, and the loop stops
  // once fewer than 8 bytes remain for a header.
  for (size_t at = 8; at + 8 <= png.size();) {
    const uint32_t length = be32(at);
    const std::string type = png.substr(at + 4, 4);
    if (type == "IHDR") {
      width = int(be32(at + 8));
      height = int(be32(at + 12));
      EXPECT_EQ(png.substr(at + 16, 5), std::string("\x08\x06\x00\x00\x00", 5));
    }
    // Pixel data may be split over several IDAT chunks, whose data join into one zlib stream.
    if (type == "IDAT") packed += png.substr(at + 8, length);
    at += 12 + length;
  }
  // Each row is one filter byte plus four bytes per pixel: a 32 by 32 image needs 32 × 129 = 4128
  // bytes.
  std::string raw(size_t(height) * (1 + 4 * size_t(width)), '\0');
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                       reinterpret_cast<const Bytef*>(packed.data()), packed.size()),
            Z_OK);
  std::vector<uint8_t> pixels;
  for (int y = 0; y < height; ++y) {
    const size_t row = size_t(y) * (1 + 4 * size_t(width));
    // Only filter 0 leaves the stored bytes equal to the pixels; any other filter would need
    // undoing first.
    EXPECT_EQ(raw[row], 0) << "row " << y;
    pixels.insert(pixels.end(), raw.begin() + row + 1, raw.begin() + row + 1 + 4 * width);
  }
  return pixels;
}

TEST(AppContext, WindowIconIsTheFirstBundleIconDecoded) {
  const fw::Icon icon = build_app_context().default_window_icon;
  EXPECT_EQ(icon.width, 32);
  EXPECT_EQ(icon.height, 32);
  // 32 × 32 pixels × 4 bytes = 4096.
  ASSERT_EQ(icon.rgba.size(), 4096u);
  int width = 0, height = 0;
  const auto pixels = plain_png_pixels(
      test::file_bytes(std::filesystem::path(QUORL_SOURCE_DIR) / "icons/32x32.png"), width, height);
  EXPECT_EQ(width, 32);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(icon.rgba, pixels);
}

}  // namespace
}  // namespace quorl::app

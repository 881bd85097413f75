/*
 * Tests the build-time embedding pieces one at a time: finding inline script text in HTML,
 * gathering source files into keyed lists, decoding PNG icons to RGBA and reading the application
 * configuration from JSON. Source files come from a temporary folder filled per test, PNGs are
 * built in memory with zlib, and the configuration cases start from one valid document and break a
 * single member each.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app_config.h"
#include "common/temporary_folder.h"
#include "inline_scripts.h"
#include "png_icon.h"
#include "source_files.h"

namespace quorl::embed {
namespace {

// One HTML input with the script texts expected from it, in document order; name labels a failure.
struct InlineCase {
  std::string_view name;
  std::string_view html;
  std::vector<std::string> scripts;
};

TEST(InlineScripts, FindsTheTextOfScriptsWithoutSource) {
  // Each case isolates one rule: a src attribute makes a script external whatever its case, end
  // tags and comments are matched as HTML sees them, CR and CRLF become LF, and a script or tag
  // that never ends yields nothing.
  const InlineCase cases[] = {
      {"none", "<!DOCTYPE html><p>text</p>", {}},
      {"plain", "<script>a()</script>", {"a()"}},
      {"empty", "<script></script>", {""}},
      {"upper case and attributes", "<SCRIPT type='module' defer>b()</Script >", {"b()"}},
      {"with src", "<script src=app.js></script><script SRC=\"x.js\">ignored</script>", {}},
      {"src inside another value", "<script data-x=\"src\">c()</script>", {"c()"}},
      {"self-closing tag still needs its end", "<script/>d()</script>", {"d()"}},
      {"end tag split in a string",
       "<script>e(\"</scr\" + \"ipt>\")</script>",
       {"e(\"</scr\" + \"ipt>\")"}},
      {"quoted > in an attribute", "<script title=\"a>b\">f()</script>", {"f()"}},
      {"comment", "<!-- <script>g()</script> --><script>h()</script>", {"h()"}},
      {"not a script tag", "<scripts>i()</scripts><noscript>j</noscript>", {}},
      {"line ends", "<script>\r\nk()\rl()\n</script>", {"\nk()\nl()\n"}},
      {"never ends", "<script>m()", {}},
      {"tag never closes", "<script src=\"x", {}},
      {"two in order", "<script>1</script><p></p><script>2</script>", {"1", "2"}},
  };
  for (const InlineCase& each : cases)
    EXPECT_EQ(inline_scripts(each.html), each.scripts) << each.name;
}

// The shared temporary folder, with a way to fill it.
class TempFolder : public test::TemporaryFolder {
 public:
  TempFolder() : TemporaryFolder("context-test") {}
  void write(const std::string& name, std::string_view bytes) const {
    // Creates any missing parent folders first, so a name such as "front/sub/b.js" can be written
    // directly.
    std::filesystem::create_directories((path() / name).parent_path());
    std::ofstream(path() / name, std::ios::binary).write(bytes.data(), bytes.size());
  }
};

TEST(SourceFiles, KeysFollowTheRootAndItsPrefix) {
  TempFolder temp;
  temp.write("front/a.html", "a");
  temp.write("front/sub/b.js", "b");
  temp.write("built/c.css", "c");
  // All three spellings of the prefix must give the same key, so leading and trailing slashes on
  // it do not matter.
  for (const char* prefix : {"memory", "memory/", "/memory"}) {
    const AssetRoot roots[] = {{.folder = temp.path() / "front"},
                               {.folder = temp.path() / "built", .key_prefix = prefix}};
    auto files = collect_source_files(roots);
    ASSERT_TRUE(files) << files.error();
    std::vector<std::string> keys;
    for (const SourceFile& file : *files) keys.push_back(file.key);
    // Keys come back sorted across roots, not grouped by root: /memory/c.css lies between the two
    // files of the first root.
    EXPECT_EQ(keys, (std::vector<std::string>{"/a.html", "/memory/c.css", "/sub/b.js"})) << prefix;
  }
}

TEST(SourceFiles, RefusesSharedKeysAndMissingFolders) {
  TempFolder temp;
  temp.write("front/memory/index.html", "one");
  temp.write("built/index.html", "two");
  // front/memory/index.html, and built/index.html under the prefix "memory", both map to the key
  // /memory/index.html.
  const AssetRoot clash[] = {{.folder = temp.path() / "front"},
                             {.folder = temp.path() / "built", .key_prefix = "memory"}};
  auto shared = collect_source_files(clash);
  ASSERT_FALSE(shared);
  EXPECT_NE(shared.error().find("/memory/index.html"), std::string::npos) << shared.error();

  const AssetRoot missing[] = {{.folder = temp.path() / "absent"}};
  auto absent = collect_source_files(missing);
  ASSERT_FALSE(absent);
  EXPECT_NE(absent.error().find("absent"), std::string::npos) << absent.error();
}

// A PNG of one IDAT chunk with filter 0 on every row.
std::string make_png(int width, int height, int colour_type, int channels,
                     const std::vector<uint8_t>& pixels, std::string extra_chunks = "") {
  // Writes a number big-endian, as PNG stores lengths, sizes and checksums.
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  // A chunk's CRC-32 covers its type and data but not its length.
  auto chunk = [&](std::string type, std::string data) {
    std::string body = type + data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
    return be32(data.size()) + body + be32(static_cast<uint32_t>(crc));
  };
  std::string raw;
  // Each row gets filter byte 0 and then its pixel bytes unchanged, so the compressed stream holds
  // the pixels exactly as given.
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.append(reinterpret_cast<const char*>(pixels.data()) + y * width * channels,
               width * channels);
  }
  // compressBound leaves room for the worst case; the buffer is then cut to the size compress
  // reports.
  uLongf size = compressBound(raw.size());
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size,
           reinterpret_cast<const Bytef*>(raw.data()), raw.size());
  packed.resize(size);
  // IHDR data: width, height, then bit depth 8, the colour type, and zero compression, filter and
  // interlace methods.
  std::string header = be32(width) + be32(height) + std::string{8, char(colour_type), 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + extra_chunks +
         chunk("IDAT", packed) + chunk("IEND", "");
}

TEST(PngIcon, DecodesEveryColourTypeToRgba) {
  const std::vector<uint8_t> rgba{255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0, 9, 8, 7, 6};
  auto decoded = decode_png_rgba(make_png(2, 2, 6, 4, rgba));
  ASSERT_TRUE(decoded) << decoded.error();
  EXPECT_EQ(decoded->width, 2);
  EXPECT_EQ(decoded->height, 2);
  EXPECT_EQ(decoded->rgba, rgba);

  // Colour type 0 is grey: each sample is copied to red, green and blue and alpha becomes 255, so
  // 100 gives 100, 100, 100, 255.
  auto grey = decode_png_rgba(make_png(3, 1, 0, 1, {0, 100, 255}));
  ASSERT_TRUE(grey) << grey.error();
  EXPECT_EQ(grey->rgba,
            (std::vector<uint8_t>{0, 0, 0, 255, 100, 100, 100, 255, 255, 255, 255, 255}));

  auto rgb = decode_png_rgba(make_png(1, 1, 2, 3, {1, 2, 3}));
  ASSERT_TRUE(rgb) << rgb.error();
  EXPECT_EQ(rgb->rgba, (std::vector<uint8_t>{1, 2, 3, 255}));
}

TEST(PngIcon, RefusesWhatIsNotAPng) {
  // Empty input, another format's header, and a bare PNG signature with no chunks at all.
  for (std::string_view bytes : {std::string_view(""), std::string_view("GIF89a..."),
                                 std::string_view("\x89PNG\r\n\x1a\n", 8)})
    EXPECT_FALSE(decode_png_rgba(bytes)) << bytes.size();
  std::string png = make_png(2, 2, 6, 4, std::vector<uint8_t>(16, 7));
  png[png.size() / 2] ^= 0x55;  // damage the compressed pixels or their checksum
  EXPECT_FALSE(decode_png_rgba(png));
}

// A configuration that parse_app_config accepts; each refusal case below changes just one member
// of it.
nlohmann::json valid_config() {
  return nlohmann::json::parse(R"({
    "product": "P", "version": "1.22.333", "identifier": "com.example.p",
    "package": {"name": "p-client", "description": "d"},
    "windows": [{"label": "main", "title": "T", "url": "index.html",
                 "width": 800, "height": 600, "min_width": 400, "min_height": 300}],
    "security": {"content_security_policy": "default-src 'self'", "asset_protocol": false},
    "global_page_api": true,
    "bundle_icons": ["icons/a.png"]})");
}

TEST(AppConfig, ReadsEveryValue) {
  auto read = parse_app_config(valid_config());
  ASSERT_TRUE(read) << read.error();
  // The version "1.22.333" splits into major, minor and patch; multi-digit parts show it is not
  // read one character per part.
  EXPECT_EQ(read->package.major, 1);
  EXPECT_EQ(read->package.minor, 22);
  EXPECT_EQ(read->package.patch, 333);
  // package.name takes the top-level product, while crate_name takes the package object's name.
  EXPECT_EQ(read->package.name, "P");
  EXPECT_EQ(read->package.crate_name, "p-client");
  ASSERT_EQ(read->config.windows.size(), 1u);
  EXPECT_EQ(read->config.windows[0].min_height, 300);
}

TEST(AppConfig, RefusesMissingOrWrongValues) {
  struct Case {
    std::string pointer;
    nlohmann::json value;  // null: the member is removed
    std::string said;
  };
  // A version must be exactly three non-negative numbers with no prefix, a window's minimum may
  // not exceed its size (min_width 900 against width 800), and each error names the offending
  // member.
  const Case cases[] = {
      {"/product", nullptr, "\"product\""},
      {"/version", "1.2", "version"},
      {"/version", "1.2.3.4", "version"},
      {"/version", "1.-2.3", "version"},
      {"/version", "v1.2.3", "version"},
      {"/package/description", 5, "\"description\""},
      {"/windows", nlohmann::json::array(), "\"windows\""},
      {"/windows/0/width", 0, "\"width\""},
      {"/windows/0/height", "600", "\"height\""},
      {"/windows/0/min_width", 900, "minimum size"},
      {"/security/asset_protocol", "no", "\"asset_protocol\""},
      {"/global_page_api", nullptr, "\"global_page_api\""},
      {"/bundle_icons", nlohmann::json::array({1}), "\"bundle_icons\""},
  };
  for (const Case& each : cases) {
    nlohmann::json config = valid_config();
    const nlohmann::json::json_pointer pointer(each.pointer);
    // For a null value, parent_pointer and back split "/product" into the root and "product", so
    // the member is erased rather than set to JSON null.
    if (each.value.is_null())
      config[pointer.parent_pointer()].erase(pointer.back());
    else
      config[pointer] = each.value;
    auto read = parse_app_config(config);
    ASSERT_FALSE(read) << each.pointer;
    EXPECT_NE(read.error().find(each.said), std::string::npos) << read.error();
  }
  // A document that is not an object is refused too.
  EXPECT_FALSE(parse_app_config(nlohmann::json::array()));
}

}  // namespace
}  // namespace quorl::embed

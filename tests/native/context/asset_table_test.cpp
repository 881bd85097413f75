#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/asset_table.h"
#include "brotli_pack.h"
#include "test_files.h"

namespace quorl::app {

// Generated at build time by the same tool from tests/native/context/fixtures.
const AssetData& fixture_assets();

namespace {

using test::file_bytes;
using test::files_by_key;

// The front-end folder as the build lays it out for serving (the workspace page's scripts and
// style sheets joined into app.js and app.css).
const std::filesystem::path kFrontend = QUORL_PAGES_DIR;
// The project-memory pages as their build lays them out, served under "memory/".
const std::filesystem::path kMemoryPages = QUORL_MEMORY_PAGES_DIR;
const std::filesystem::path kFixtures = QUORL_CONTEXT_FIXTURES;

std::map<std::string, std::string> stored_by_key(const AssetTable& table) {
  std::map<std::string, std::string> stored;
  table.iterate([&](std::string_view key, std::string_view bytes) {
    EXPECT_TRUE(stored.emplace(key, bytes).second) << "key listed twice: " << key;
  });
  return stored;
}

// Decodes with Brotli's one-shot decoder, apart from the table's own code.
std::optional<std::string> brotli_decode(std::string_view stored, size_t size) {
  std::string bytes(size + 1, '\0');
  size_t decoded = bytes.size();
  if (BrotliDecoderDecompress(stored.size(), reinterpret_cast<const uint8_t*>(stored.data()),
                              &decoded, reinterpret_cast<uint8_t*>(bytes.data())) !=
      BROTLI_DECODER_RESULT_SUCCESS)
    return std::nullopt;
  bytes.resize(decoded);
  return bytes;
}

std::vector<std::string> script_hashes(const AssetData& data) {
  return {data.script_hashes.begin(), data.script_hashes.end()};
}

void expect_round_trip(const AssetTable& table, const std::map<std::string, std::string>& files) {
  for (const auto& [key, bytes] : files) {
    auto unpacked = table.get(key);
    ASSERT_TRUE(unpacked.has_value()) << key;
    EXPECT_EQ(*unpacked, bytes) << key;
  }
  std::set<std::string> keys;
  for (const auto& [key, stored] : stored_by_key(table)) keys.insert(key);
  std::set<std::string> expected;
  for (const auto& [key, bytes] : files) expected.insert(key);
  EXPECT_EQ(keys, expected);
}

TEST(EmbeddedAssets, EveryFrontendFileComesBackAsOnDisk) {
  AssetTable table(embedded_assets());
  auto files = files_by_key(kFrontend);
  files.merge(files_by_key(kMemoryPages, "memory/"));
  expect_round_trip(table, files);
  // A page asked for twice is unpacked twice into separate buffers, equal each time.
  EXPECT_EQ(table.get("/vault.html"), table.get("/vault.html"));
}

TEST(EmbeddedAssets, PageShellsAndIcon) {
  AssetTable table(embedded_assets());
  for (const char* page : {"/index.html", "/vault.html"}) {
    auto html = table.get(page);
    ASSERT_TRUE(html) << page;
    EXPECT_TRUE(html->starts_with("<!DOCTYPE html>")) << page;
    EXPECT_NE(html->find("<title>Quorl</title>"), std::string::npos) << page;
  }
  auto icon = table.get("/icon.png");
  ASSERT_TRUE(icon);
  ASSERT_GE(icon->size(), 24u);
  EXPECT_EQ(icon->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  auto be32 = [&](size_t at) {
    return (uint32_t(uint8_t((*icon)[at])) << 24) | (uint32_t(uint8_t((*icon)[at + 1])) << 16) |
           (uint32_t(uint8_t((*icon)[at + 2])) << 8) | uint32_t(uint8_t((*icon)[at + 3]));
  };
  EXPECT_EQ(icon->substr(12, 4), "IHDR");
  EXPECT_EQ(be32(16), 128u);
  EXPECT_EQ(be32(20), 128u);
}

TEST(EmbeddedAssets, KeysThatAreNotInTheTableAnswerNothing) {
  AssetTable table(embedded_assets());
  for (const char* key : {"index.html", "/missing.html", "", "/", "/INDEX.HTML", "/index.html/",
                          "//index.html", "/index.htm", "/index.html ", "/./index.html"})
    EXPECT_FALSE(table.get(key).has_value()) << '"' << key << '"';
}

TEST(EmbeddedAssets, PageHashesAreTheScriptHashesForAnyKey) {
  AssetTable table(embedded_assets());
  const auto scripts = script_hashes(embedded_assets());
  EXPECT_EQ(table.page_hashes("/vault.html"), scripts);
  EXPECT_EQ(table.page_hashes("/icon.png"), scripts);
  EXPECT_EQ(table.page_hashes("/missing.html"), scripts);
}

TEST(FixtureAssets, EveryFileOfBothRootsComesBack) {
  AssetTable table(fixture_assets());
  auto files = files_by_key(kFixtures / "site");
  files.merge(files_by_key(kFixtures / "memory-build", "memory/"));
  ASSERT_TRUE(files.contains("/empty.txt"));
  ASSERT_TRUE(files.contains("/bytes.bin"));
  ASSERT_TRUE(files.contains("/memory/assets/index.js"));
  expect_round_trip(table, files);
  EXPECT_EQ(table.get("/empty.txt"), "");
}

// Sources computed with `openssl dgst -sha256 -binary FILE | openssl base64 -A`.
TEST(FixtureAssets, ScriptHashesCoverEveryScriptFileSorted) {
  const std::vector<std::string> expected{
      "'sha256-b0wRP1l0lEIqepjFcKQDB8dAOfMM9dfLe8+hte1QwXg='",  // /app.js
      "'sha256-gjngmxvkQOpLSsCTIy6d0MKCwZh95eplwb192ZJT3lk='",  // /memory/assets/index.js
      "'sha256-wn9lnMhsj20dLWdeQjJOvO6qeXekCu/jE9zQVFOB9D8='",  // /nested/deep/lib.js
  };
  const auto hashes = script_hashes(fixture_assets());
  EXPECT_EQ(hashes, expected);
  for (const std::string& hash : hashes) EXPECT_EQ(hash.size(), 53u) << hash;
}

TEST(FixtureAssets, PageHashesAddThePageInlineScripts) {
  AssetTable table(fixture_assets());
  const auto scripts = script_hashes(fixture_assets());
  auto with = [&](std::vector<std::string> inline_sources) {
    auto all = scripts;
    all.insert(all.end(), inline_sources.begin(), inline_sources.end());
    return all;
  };
  // In document order; the script with a src and the one inside a comment are not inline.
  EXPECT_EQ(table.page_hashes("/page.html"),
            with({"'sha256-RFvO8hJ1yxCzrLpqk5PeWTQHYDqbFigw1M2K0+UHs5k='",
                  "'sha256-bjXVTW9oeCQDbIa8EFYD/0EQuxxQLobbHnMcD+h7Xqk='",
                  "'sha256-2s9ydhxZye6NL1LxpaqnRUJ7Lt5hmz8A4LZX5J0PiXM='"}));
  // Hashed as the browser sees it, with "\r\n" read as "\n".
  EXPECT_EQ(table.page_hashes("/crlf.html"),
            with({"'sha256-ABNqcOF7dPYNwn2wS33irX3G9VFlLySZOLcbUd8CSbU='"}));
  EXPECT_EQ(table.page_hashes("/memory/index.html"), scripts);
  EXPECT_EQ(table.page_hashes("/app.js"), scripts);
}

TEST(FixtureAssets, IterationYieldsTheCompressedStreams) {
  AssetTable table(fixture_assets());
  auto files = files_by_key(kFixtures / "site");
  files.merge(files_by_key(kFixtures / "memory-build", "memory/"));
  for (const auto& [key, stored] : stored_by_key(table)) {
    const std::string& original = files.at(key);
    EXPECT_NE(stored, original) << key;
    EXPECT_EQ(brotli_decode(stored, original.size()), original) << key;
  }
}

// A table (sorted by key, as the build lays it out) whose streams are damaged in each way a
// stream can be.
TEST(AssetTable, StreamsThatDoNotDecodeExactlyAnswerNothing) {
  const std::string text = "<!DOCTYPE html><title>t</title>";
  const std::string stream = embed::brotli_compress(text).value();
  const std::string truncated = stream.substr(0, stream.size() / 2);
  const std::string trailing = stream + "x";
  const std::array<AssetEntry, 6> entries{{
      {"/garbage", "not a brotli stream at all", 26},
      {"/long-size", stream, text.size() + 1},
      {"/ok", stream, text.size()},
      {"/short-size", stream, text.size() - 1},
      {"/trailing", trailing, text.size()},
      {"/truncated", truncated, text.size()},
  }};
  AssetTable table(AssetData{.entries = entries});
  EXPECT_EQ(table.get("/ok"), text);
  for (const char* key : {"/garbage", "/short-size", "/long-size", "/trailing", "/truncated"})
    EXPECT_FALSE(table.get(key).has_value()) << key;
  EXPECT_TRUE(table.page_hashes("/ok").empty());
}

}  // namespace
}  // namespace quorl::app

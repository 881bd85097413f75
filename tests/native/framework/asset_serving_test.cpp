/*
 * Drives the asset server over a provider whose contents are known, checking how a request path is
 * decoded and resolved to a stored key. It also checks which status and Content-Type come back,
 * and when the Content-Security-Policy header is sent. complete_policy and content_type_for are
 * checked on their own as well.
 */
#include "framework/shared/asset_serving.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quorl::fw {
namespace {

// Assets whose bytes are their own key, so a test sees which key answered.
class KeyEchoAssets : public AssetProvider {
 public:
  explicit KeyEchoAssets(std::vector<std::string> keys) : keys_(std::move(keys)) {}
  void setup() override {}
  std::optional<std::string> get(std::string_view key) const override {
    for (const auto& known : keys_)
      if (known == key) return known;
    return std::nullopt;
  }
  void iterate(
      const std::function<void(std::string_view, std::string_view)>& visit) const override {
    for (const auto& key : keys_) visit(key, key);
  }
  // Ignores the page and gives the same two hashes every time, so the expected policy header can
  // be written out in full.
  std::vector<std::string> page_hashes(std::string_view) const override {
    return {"'sha256-one='", "'sha256-two='"};
  }

 private:
  std::vector<std::string> keys_;
};

// Returns the first header with exactly this name, or nullopt when the response has none.
std::optional<std::string> header(const AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers)
    if (key == name) return value;
  return std::nullopt;
}

constexpr std::string_view kPolicy = "default-src 'self'; img-src 'self' data:";

AssetServer server_of(std::vector<std::string> keys, std::string_view policy = kPolicy) {
  return AssetServer(std::make_shared<KeyEchoAssets>(std::move(keys)), policy);
}

TEST(AssetServingTest, RequestPathsResolveToKeysInTheDocumentedOrder) {
  const auto server = server_of({"/index.html", "/vault.html", "/memory/index.html", "/app.js",
                                 "/a b.css", "/vault", "/docs.html"});
  struct Case {
    std::string_view path;
    std::string_view served_key;
  };
  // Paths are percent-decoded and given a leading slash. They are then tried as the exact key, the
  // key plus ".html", and the key plus "/index.html". Anything else falls back to "/index.html",
  // including a bad or truncated escape or one that decodes to NUL.
  constexpr Case kCases[] = {
      {"/vault.html", "/vault.html"},
      {"vault.html", "/vault.html"},
      {"/vault", "/vault"},  // an exact key wins over its ".html" form
      {"/docs", "/docs.html"},
      {"/memory", "/memory/index.html"},
      {"/memory/", "/memory/index.html"},
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/missing.png", "/index.html"},
      {"/a%20b.css", "/a b.css"},
      {"/%61pp.js", "/app.js"},
      // An address that can name no key is unknown like any other.
      {"/%zz", "/index.html"},
      {"/vault%", "/index.html"},
      {"/broken%zz", "/index.html"},
      {"/cut%4", "/index.html"},
      {"/nul%00.html", "/index.html"},
  };
  for (const auto& c : kCases) {
    auto response = server.serve(c.path);
    // Even the fallback answers 200, so the body is what tells which key served.
    EXPECT_EQ(response.status, 200) << c.path;
    EXPECT_EQ(response.body, c.served_key) << c.path;
  }
}

TEST(AssetServingTest, NothingFoundWithoutAnIndexIsA404) {
  const auto without_index = server_of({"/vault.html"});
  // With no "/index.html" to fall back on, unknown and undecodable paths get a plain-text 404
  // without a policy header.
  for (auto path : {"/missing", "/broken%zz", "/cut%4", "/nul%00.html"}) {
    auto response = without_index.serve(path);
    EXPECT_EQ(response.status, 404) << path;
    EXPECT_EQ(header(response, "Content-Type"), "text/plain; charset=utf-8") << path;
    EXPECT_FALSE(header(response, "Content-Security-Policy")) << path;
  }
}

TEST(AssetServingTest, HtmlPagesCarryThePolicyWithScriptSourcesOtherAssetsDoNot) {
  const auto server = server_of({"/vault.html", "/vault.js"});

  auto page = server.serve("/vault.html");
  EXPECT_EQ(header(page, "Content-Type"), "text/html; charset=utf-8");
  // The page hashes go after 'self' in a script-src directive that is appended to the configured
  // policy.
  EXPECT_EQ(header(page, "Content-Security-Policy"),
            "default-src 'self'; img-src 'self' data:; script-src 'self' 'sha256-one=' "
            "'sha256-two='");

  auto script = server.serve("/vault.js");
  EXPECT_EQ(header(script, "Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_FALSE(header(script, "Content-Security-Policy"));

  // An empty policy sends no header at all, even for an HTML page.
  auto without_policy = server_of({"/vault.html"}, "").serve("/vault.html");
  EXPECT_FALSE(header(without_policy, "Content-Security-Policy"));
}

TEST(AssetServingTest, PolicyCompletion) {
  const std::vector<std::string> hashes{"'sha256-x='"};
  struct Case {
    std::string_view policy;
    std::string_view completed;
  };
  // Directives are trimmed and empty ones dropped. Hashes join an existing script-src, or a new
  // "script-src 'self'" is added. script-src-elem is a different directive and does not count. A
  // policy with no directives stays empty.
  constexpr Case kCases[] = {
      {"default-src 'self'", "default-src 'self'; script-src 'self' 'sha256-x='"},
      {"default-src 'self'; script-src 'self' blob:",
       "default-src 'self'; script-src 'self' blob: 'sha256-x='"},
      {" default-src 'self' ;; ", "default-src 'self'; script-src 'self' 'sha256-x='"},
      {"script-src-elem 'none'", "script-src-elem 'none'; script-src 'self' 'sha256-x='"},
      {"", ""},
      {" ; ", ""},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(complete_policy(c.policy, hashes), c.completed) << c.policy;
  // Without hashes the script-src directive is still added, holding just 'self'.
  EXPECT_EQ(complete_policy("default-src 'self'", {}), "default-src 'self'; script-src 'self'");
}

TEST(AssetServingTest, ContentTypesFollowTheExtension) {
  struct Case {
    std::string_view key;
    std::string_view type;
  };
  // The extension is read case-insensitively from the last path segment only, so the dot in "v1.2"
  // does not count. Textual types carry charset=utf-8, and unknown ones are
  // application/octet-stream.
  constexpr Case kCases[] = {
      {"/app.css", "text/css; charset=utf-8"},
      {"/icon.png", "image/png"},
      {"/ICON.PNG", "image/png"},
      {"/identity-mark.svg", "image/svg+xml; charset=utf-8"},
      {"/data.json", "application/json; charset=utf-8"},
      {"/font.woff2", "font/woff2"},
      {"/memory/assets/index-BjELifWC.js", "text/javascript; charset=utf-8"},
      {"/LICENSE", "application/octet-stream"},
      {"/v1.2/notes", "application/octet-stream"},
  };
  for (const auto& c : kCases) EXPECT_EQ(content_type_for(c.key), c.type) << c.key;
}

}  // namespace
}  // namespace quorl::fw

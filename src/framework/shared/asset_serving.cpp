/*
 * Turns a page's request path into the answer of the asset protocol. Each path is decoded into a
 * list of candidate keys, and the first key the provider holds is served. Its extension picks the
 * Content-Type. HTML pages also carry a Content-Security-Policy, built once in the constructor by
 * adding that page's hashes to the configured policy. The map of policies is only read after
 * construction, so serve is const.
 */
#include "framework/shared/asset_serving.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

namespace quorl::fw {
namespace {

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

// Keys are plain text; a path that decodes to a NUL byte or holds a broken escape names none.
std::optional<std::string> percent_decode(std::string_view path) {
  std::string decoded;
  decoded.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      decoded.push_back(path[i]);
      continue;
    }
    // An escape needs two characters after the '%': "a%4" or a trailing "%" fails here and is not
    // copied through as literal text.
    if (i + 2 >= path.size()) return std::nullopt;
    auto high = hex_value(path[i + 1]);
    auto low = hex_value(path[i + 2]);
    if (!high || !low) return std::nullopt;
    // "%41" gives 4 * 16 + 1 = 65 ('A'), and "%2F" gives '/', so an escaped slash still splits the
    // path into folders.
    char byte = static_cast<char>(*high * 16 + *low);
    if (byte == '\0') return std::nullopt;
    decoded.push_back(byte);
    i += 2;
  }
  return decoded;
}

std::string lowercase_extension(std::string_view key) {
  auto slash = key.rfind('/');
  auto dot = key.rfind('.');
  // The dot must fall in the last path segment: "/v1.2/readme" has no extension, while
  // "/img/Logo.PNG" gives "png". A trailing dot gives an empty extension.
  if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return {};
  std::string extension(key.substr(dot + 1));
  std::ranges::transform(extension, extension.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}

bool is_html(std::string_view key) {
  auto extension = lowercase_extension(key);
  return extension == "html" || extension == "htm";
}

std::string_view trim_blanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The name must end at a blank or at the end of the directive, so "script-src-elem …" does not
// count as script-src.
bool names_directive(std::string_view directive, std::string_view name) {
  return directive.starts_with(name) &&
         (directive.size() == name.size() || directive[name.size()] == ' ' ||
          directive[name.size()] == '\t');
}

AssetResponse not_found() {
  return {.status = 404,
          .reason = "Not Found",
          .headers = {{"Content-Type", "text/plain; charset=utf-8"}},
          .body = "Not Found"};
}

}  // namespace

std::vector<std::string> asset_key_candidates(std::string_view request_path) {
  auto decoded = percent_decode(request_path);
  // An address that can name no key is unknown like any other: it falls back to the index.
  if (!decoded) return {"/index.html"};
  // The decoded path is given a leading "/" so that "docs" and "/docs" look up the same keys.
  std::string path = decoded->starts_with('/') ? *decoded : "/" + *decoded;
  // "/memory/" names the folder's page: without its trailing "/", the appended "/index.html"
  // would never meet a key.
  while (path.size() > 1 && path.ends_with('/')) path.pop_back();

  std::vector<std::string> candidates;
  auto add = [&](std::string key) {
    if (std::ranges::find(candidates, key) == candidates.end())
      candidates.push_back(std::move(key));
  };
  // "/docs/" is tried as "/docs", "/docs.html", "/docs/index.html" and then "/index.html". A
  // request for "/" only tries "/index.html", and add drops repeats, so "/index.html" never
  // appears twice.
  if (path != "/") {
    add(path);
    add(path + ".html");
    add(path + "/index.html");
  }
  add("/index.html");
  return candidates;
}

std::string_view content_type_for(std::string_view key) {
  struct Type {
    std::string_view extension;
    std::string_view content_type;
  };
  static constexpr std::array<Type, 22> kTypes{{
      {"html", "text/html; charset=utf-8"},
      {"htm", "text/html; charset=utf-8"},
      {"js", "text/javascript; charset=utf-8"},
      {"mjs", "text/javascript; charset=utf-8"},
      {"css", "text/css; charset=utf-8"},
      {"json", "application/json; charset=utf-8"},
      {"map", "application/json; charset=utf-8"},
      {"txt", "text/plain; charset=utf-8"},
      {"svg", "image/svg+xml; charset=utf-8"},
      {"png", "image/png"},
      {"jpg", "image/jpeg"},
      {"jpeg", "image/jpeg"},
      {"gif", "image/gif"},
      {"webp", "image/webp"},
      {"ico", "image/x-icon"},
      {"icns", "image/icns"},
      {"woff2", "font/woff2"},
      {"woff", "font/woff"},
      {"ttf", "font/ttf"},
      {"otf", "font/otf"},
      {"wasm", "application/wasm"},
      {"xml", "application/xml; charset=utf-8"},
  }};
  auto extension = lowercase_extension(key);
  // Matching is by lowercase extension and checks the table in order. A key with no extension, or
  // one not in the table, is served as octet-stream.
  for (const auto& type : kTypes)
    if (type.extension == extension) return type.content_type;
  return "application/octet-stream";
}

std::string complete_policy(std::string_view policy, const std::vector<std::string>& sources) {
  std::vector<std::string> directives;
  bool has_script_src = false;
  while (!policy.empty()) {
    auto end = policy.find(';');
    auto directive = trim_blanks(policy.substr(0, end));
    // The last directive has no ';', so the rest of the text is dropped and the loop ends.
    policy.remove_prefix(end == std::string_view::npos ? policy.size() : end + 1);
    if (directive.empty()) continue;
    std::string text(directive);
    if (names_directive(directive, "script-src")) {
      has_script_src = true;
      // With sources {"X"}, "default-src 'self'; script-src 'self'" becomes "default-src 'self';
      // script-src 'self' X".
      for (const auto& source : sources) text += " " + source;
    }
    directives.push_back(std::move(text));
  }
  // A policy made only of blanks and semicolons has no directives, so it stays empty and no header
  // is sent.
  if (directives.empty()) return {};
  // With no script-src, "default-src 'none'" and sources {"X"} become "default-src 'none';
  // script-src 'self' X".
  if (!has_script_src) {
    std::string script_src = "script-src 'self'";
    for (const auto& source : sources) script_src += " " + source;
    directives.push_back(std::move(script_src));
  }
  std::string completed;
  for (const auto& directive : directives) {
    if (!completed.empty()) completed += "; ";
    completed += directive;
  }
  return completed;
}

AssetServer::AssetServer(std::shared_ptr<const AssetProvider> assets, std::string_view policy)
    : assets_(std::move(assets)) {
  if (policy.empty()) return;
  // Only HTML keys get an entry; other assets are served without a policy header.
  assets_->iterate([&](std::string_view key, std::string_view) {
    if (!is_html(key)) return;
    auto completed = complete_policy(policy, assets_->page_hashes(key));
    if (!completed.empty()) page_policies_.emplace(std::string(key), std::move(completed));
  });
}

AssetResponse AssetServer::serve(std::string_view request_path) const {
  // The Content-Type and the policy come from the key that matched, not from the request: "/docs"
  // served from "/docs/index.html" is HTML and gets that page's policy.
  for (const auto& key : asset_key_candidates(request_path)) {
    auto bytes = assets_->get(key);
    if (!bytes) continue;
    AssetResponse response{.status = 200, .reason = "OK", .body = std::move(*bytes)};
    response.headers.emplace_back("Content-Type", content_type_for(key));
    if (auto policy = page_policies_.find(key); policy != page_policies_.end())
      response.headers.emplace_back("Content-Security-Policy", policy->second);
    return response;
  }
  // Not found is only reached when no candidate, not even "/index.html", is held by the provider.
  return not_found();
}

}  // namespace quorl::fw

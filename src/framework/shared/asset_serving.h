#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "framework/context.h"

namespace quorl::fw {

// One answer of the asset protocol, independent of the web engine.
struct AssetResponse {
  int status = 200;
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

// The keys tried for a request path, in order: the path itself, then with ".html", then with
// "/index.html" appended, and last "/index.html". Only "/index.html" when the path cannot be a
// key (a broken percent escape, an escaped NUL byte).
std::vector<std::string> asset_key_candidates(std::string_view request_path);

// The Content-Type sent for an asset key, from its extension (UTF-8 for text).
std::string_view content_type_for(std::string_view key);

// The configured policy completed with the script sources of one page: hashes are added to an
// existing script-src directive, or a "script-src 'self' …" directive is appended. An empty
// policy stays empty (no policy is sent).
std::string complete_policy(std::string_view policy, const std::vector<std::string>& sources);

// Serves requests for the embedded assets: the asset protocol's answers, independent of the web
// engine. Each HTML page's completed policy is built once, when the server is made, since the
// policy and the page hashes never change while the application runs.
class AssetServer {
 public:
  AssetServer(std::shared_ptr<const AssetProvider> assets, std::string_view policy);

  // Serves `request_path` (as it appears in the URL, percent-encoded); HTML pages carry their
  // completed policy.
  AssetResponse serve(std::string_view request_path) const;

 private:
  std::shared_ptr<const AssetProvider> assets_;
  // Completed policies by HTML key; empty when no policy is configured.
  std::map<std::string, std::string, std::less<>> page_policies_;
};

}  // namespace quorl::fw

/*
 * Builds and checks addresses against the application's own origin, and cuts any address down to
 * its origin for messages.
 */
#include "framework/shared/page_origin.h"

namespace quorl::fw {

std::string app_page_url(std::string_view page) {
  while (page.starts_with('/')) page.remove_prefix(1);
  return std::string(kAppOrigin) + "/" + std::string(page);
}

bool is_own_page(std::string_view uri) {
  if (!uri.starts_with(kAppOrigin)) return false;
  uri.remove_prefix(kAppOrigin.size());
  // The origin must end here: "quorl://localhost.example/" or "quorl://localhost:1/" is another.
  return uri.empty() || uri.front() == '/' || uri.front() == '?' || uri.front() == '#';
}

bool may_navigate_to(std::string_view uri) {
  if (uri == "about:blank" || uri == "about:srcdoc") return true;
  if (uri.starts_with("blob:")) uri.remove_prefix(5);
  return is_own_page(uri);
}

std::string origin_of(std::string_view uri) {
  auto colon = uri.find(':');
  if (colon == std::string_view::npos) return {};
  if (uri.substr(colon).starts_with("://")) {
    auto end = uri.find_first_of("/?#", colon + 3);
    return std::string(uri.substr(0, end));
  }
  return std::string(uri.substr(0, colon + 1));
}

}  // namespace quorl::fw

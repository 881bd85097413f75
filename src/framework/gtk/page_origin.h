#pragma once

#include <string>
#include <string_view>

namespace quorl::fw {

// The application's pages are served from their own scheme, so they have an origin of their
// own that no web site can take.
inline constexpr std::string_view kAppScheme = "quorl";
inline constexpr std::string_view kAppOrigin = "quorl://localhost";

// The address of an application page ("vault.html" -> "quorl://localhost/vault.html").
std::string app_page_url(std::string_view page);

// True when `uri` is a page of the application's own origin.
bool is_own_page(std::string_view uri);

}  // namespace quorl::fw

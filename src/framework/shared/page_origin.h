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

// True when a window may go to `uri`: a page of its own origin, one of that origin's blobs, or
// the empty document of a frame ("about:blank", "about:srcdoc"), which holds nothing and never
// gets the page API. Everything else is another site, which a window of the application never
// shows.
bool may_navigate_to(std::string_view uri);

// The scheme and authority of `uri` ("https://example.com"), or its scheme alone when it has no
// authority ("data:"): enough to say where something led without repeating its path or query.
std::string origin_of(std::string_view uri);

}  // namespace quorl::fw

/*
 * Checks which addresses count as the application's own pages, where a window may navigate, how an
 * address is reduced to its origin, and how a window address becomes a page URL.
 */
#include "framework/shared/page_origin.h"

#include <gtest/gtest.h>

namespace quorl::fw {
namespace {

TEST(PageOriginTest, OnlyTheApplicationsOwnOriginCounts) {
  struct Case {
    std::string_view uri;
    bool own;
  };
  // Only the quorl scheme with host exactly localhost and no port counts. A path, query or
  // fragment may follow, but a longer host or a port does not.
  constexpr Case kCases[] = {
      {"quorl://localhost/vault.html", true},
      {"quorl://localhost/memory/index.html#/projects", true},
      {"quorl://localhost", true},
      {"quorl://localhost?x=1", true},
      {"quorl://localhost.example/vault.html", false},
      {"quorl://localhost:8080/vault.html", false},
      {"quorl://localhostx/", false},
      {"https://localhost/vault.html", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(is_own_page(c.uri), c.own) << c.uri;
}

TEST(PageOriginTest, WindowsGoOnlyToTheirOwnOriginAndEmptyFrames) {
  struct Case {
    std::string_view uri;
    bool allowed;
  };
  // Navigation is allowed to own pages, to blob URLs made by them, and to exactly about:blank or
  // about:srcdoc. Any suffix, any other about page and any other scheme is refused.
  constexpr Case kCases[] = {
      {"quorl://localhost/index.html", true},
      {"quorl://localhost/memory/index.html#/projects", true},
      {"blob:quorl://localhost/6f9619ff-8b86-d011-b42d-00c04fc964ff", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"https://example.com/", false},
      {"http://127.0.0.1:9/", false},
      {"quorl://localhost.example/index.html", false},
      {"blob:https://example.com/6f9619ff-8b86-d011-b42d-00c04fc964ff", false},
      {"file:///etc/passwd", false},
      {"data:text/html,<p>x</p>", false},
      {"javascript:alert(1)", false},
      {"about:blank#x", false},
      {"about:config", false},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(may_navigate_to(c.uri), c.allowed) << c.uri;
}

TEST(PageOriginTest, OriginsNameWhereAnAddressLedWithoutItsPathOrQuery) {
  // Scheme, host and port are kept, while path, query and fragment are dropped. An address without
  // an authority gives just its scheme and colon, and one without a scheme gives an empty string.
  EXPECT_EQ(origin_of("https://example.com:8443/a/b?token=x#f"), "https://example.com:8443");
  EXPECT_EQ(origin_of("http://127.0.0.1:9"), "http://127.0.0.1:9");
  EXPECT_EQ(origin_of("data:text/html,<p>secret</p>"), "data:");
  EXPECT_EQ(origin_of("javascript:alert(1)"), "javascript:");
  EXPECT_EQ(origin_of("no scheme at all"), "");
}

TEST(PageOriginTest, WindowAddressesBecomePagesOfThatOrigin) {
  EXPECT_EQ(app_page_url("vault.html"), "quorl://localhost/vault.html");
  EXPECT_EQ(app_page_url("/memory/index.html"), "quorl://localhost/memory/index.html");
  // A slash is added only where the path lacks one, so an empty path gives the root.
  EXPECT_EQ(app_page_url(""), "quorl://localhost/");
}

}  // namespace
}  // namespace quorl::fw

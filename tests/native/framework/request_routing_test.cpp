/*
 * Checks how a request is routed from its command name, the window it came from, the page's
 * origin, the permission grants and whether a dialog plugin is registered.
 */
#include "framework/shared/request_routing.h"

#include <gtest/gtest.h>

namespace quorl::fw {
namespace {

TEST(RequestRoutingTest, DecisionsForClientAndFrameworkCommands) {
  // Each grant pairs a framework command with the window allowed to send it.
  const PermissionTable permissions{.grants = {{"plugin:dialog|open", "main"},
                                               {"core:window|show", "main"},
                                               {"core:event|listen", "main"}}};
  struct Case {
    std::string_view command;
    std::string_view window;
    PageOrigin origin;
    DialogPlugin dialog;
    Route route;
    std::string_view message;
  };
  constexpr auto Own = PageOrigin::Own;
  constexpr auto Foreign = PageOrigin::Foreign;
  constexpr auto With = DialogPlugin::Registered;
  constexpr auto Without = DialogPlugin::Absent;
  // A foreign page is refused first, whatever the command. Commands that are not framework ones go
  // to the client from any window. A framework command needs a grant for its window, and even a
  // granted one is "not found" when nothing serves it, as with dialog open without the plugin, or
  // core:window|show.
  const Case kCases[] = {
      {"state", "main", Own, With, Route::Client, ""},
      {"state", "other", Own, With, Route::Client, ""},
      {"anything", "main", Own, With, Route::Client, ""},
      {"state", "main", Foreign, With, Route::Refuse,
       "Command state not allowed: the page is not the application's"},
      {"plugin:dialog|open", "main", Own, With, Route::DialogOpen, ""},
      {"plugin:dialog|open", "main", Own, Without, Route::Refuse,
       "Command plugin:dialog|open not found"},
      {"plugin:dialog|open", "other", Own, With, Route::Refuse,
       "Command plugin:dialog|open not allowed for window other"},
      {"plugin:dialog|open", "main", Foreign, With, Route::Refuse,
       "Command plugin:dialog|open not allowed: the page is not the application's"},
      {"core:window|show", "main", Own, With, Route::Refuse, "Command core:window|show not found"},
      {"core:event|emit", "main", Own, With, Route::Refuse,
       "Command core:event|emit not allowed for window main"},
      {"plugin:dialog|save", "main", Own, With, Route::Refuse,
       "Command plugin:dialog|save not allowed for window main"},
  };
  for (const auto& c : kCases) {
    auto routing = route_request({.command = c.command,
                                  .window = c.window,
                                  .origin = c.origin,
                                  .permissions = &permissions,
                                  .dialog = c.dialog});
    EXPECT_EQ(routing.route, c.route) << c.command << " from " << c.window;
    EXPECT_EQ(routing.message, c.message) << c.command << " from " << c.window;
  }
}

TEST(RequestRoutingTest, OnlyTheTwoPrefixesMarkFrameworkCommands) {
  // The prefixes are exactly "core:" and "plugin:" at the start, matched case-sensitively, so
  // "Core:" and "my_plugin:" do not count.
  EXPECT_TRUE(is_framework_command("plugin:dialog|open"));
  EXPECT_TRUE(is_framework_command("core:app|version"));
  EXPECT_FALSE(is_framework_command("state"));
  EXPECT_FALSE(is_framework_command("Core:app|version"));
  EXPECT_FALSE(is_framework_command("my_plugin:thing"));
}

}  // namespace
}  // namespace quorl::fw

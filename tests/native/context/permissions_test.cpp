/*
 * Tests how permission manifests and capabilities become per-window command grants. The first test
 * pins the application's own table; the rest build three small manifests in JSON, where each
 * command has an allow and a deny permission and sets group permissions or other sets, then run
 * resolve_grants, parse_manifest and parse_capability on cases that differ in one way each.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "permissions.h"

namespace quorl::embed {
namespace {

using nlohmann::json;

TEST(PermissionTable, GrantsTheWindowMainTheCoreDefaultsAndTheFolderPicker) {
  const auto grants = app::build_app_context().permissions.grants;
  // The count pins the whole table, 92 core grants plus one other as checked below, so an added or
  // dropped permission fails here.
  ASSERT_EQ(grants.size(), 93u);
  size_t core = 0;
  for (const fw::Grant& grant : grants) {
    EXPECT_EQ(grant.window, "main") << grant.command;
    if (grant.command.starts_with("core:")) ++core;
  }
  EXPECT_EQ(core, 92u);
  const fw::PermissionTable table{grants};
  // A sample across the core modules plus the folder picker's open command.
  for (const char* granted :
       {"plugin:dialog|open", "core:event|listen", "core:event|emit", "core:window|is_visible",
        "core:window|get_all_windows", "core:webview|get_all_webviews", "core:app|version",
        "core:path|resolve_directory", "core:menu|popup", "core:tray|set_icon",
        "core:image|from_bytes", "core:resources|close"})
    EXPECT_TRUE(table.allows("main", granted)) << granted;
  // Commands outside the defaults, a hyphen written where the command has an underscore, and a
  // bare name are all refused.
  for (const char* refused :
       {"plugin:dialog|save", "plugin:dialog|message", "core:window|close", "core:window|set_title",
        "core:window|create", "core:webview|create_webview", "core:webview|print",
        "core:app|app_hide", "core:app|remove_data_store", "core:window|is-visible", "open"})
    EXPECT_FALSE(table.allows("main", refused)) << refused;
  // Grants are tied to a window label: the same command for another window is refused.
  EXPECT_FALSE(table.allows("other", "plugin:dialog|open"));
}

// A module with two commands, each with its allow and deny permission.
json module(std::string identifier, std::string prefix, std::vector<std::string> commands,
            json sets) {
  // Permission identifiers spell the command with hyphens, so "is_visible" yields allow-is-visible
  // and deny-is-visible, while the allow and deny lists keep the underscore.
  json permissions = json::array();
  for (const std::string& command : commands) {
    std::string name = command;
    std::ranges::replace(name, '_', '-');
    permissions.push_back({{"identifier", "allow-" + name}, {"allow", {command}}});
    permissions.push_back({{"identifier", "deny-" + name}, {"deny", {command}}});
  }
  return {{"identifier", identifier},
          {"invoke_prefix", prefix},
          {"commands", commands},
          {"permissions", permissions},
          {"sets", sets}};
}

json set(std::string identifier, std::vector<std::string> members) {
  return {{"identifier", identifier}, {"permissions", members}};
}

// Three manifests: core:window with sets default and all, dialog whose default allows both its
// commands, and core whose default refers to core:window:default by its full name. A manifest that
// fails to parse makes value() throw.
std::vector<Manifest> manifests() {
  const json documents[] = {
      module("core:window", "core:window|", {"is_visible", "close"},
             json::array(
                 {set("default", {"allow-is-visible"}), set("all", {"default", "allow-close"})})),
      module("dialog", "plugin:dialog|", {"open", "save"},
             json::array({set("default", {"allow-open", "allow-save"})})),
      module("core", "core:", {}, json::array({set("default", {"core:window:default"})})),
  };
  std::vector<Manifest> parsed;
  for (const json& document : documents) parsed.push_back(parse_manifest(document).value());
  return parsed;
}

// A capability named "test" for the given windows, the main window by default.
Capability capability(std::vector<std::string> permissions,
                      std::vector<std::string> windows = {"main"}) {
  return {
      .identifier = "test", .windows = std::move(windows), .permissions = std::move(permissions)};
}

std::vector<std::string> commands_of(const std::vector<fw::Grant>& grants) {
  std::vector<std::string> commands;
  // Each grant as "window command", so a case lists its expected grants as plain strings in order.
  for (const fw::Grant& grant : grants) commands.push_back(grant.window + " " + grant.command);
  return commands;
}

TEST(ResolveGrants, ExpandsSetsAndAppliesDenials) {
  struct Case {
    std::vector<std::string> permissions;
    std::vector<std::string> windows;
    std::vector<std::string> grants;
  };
  // Expected grants are sorted by window then command with no duplicates: windows given as b, a
  // come back with a first, and allow-open named twice and again through default grants once.
  const Case cases[] = {
      {{"core:default"}, {"main"}, {"main core:window|is_visible"}},
      {{"core:window:all"}, {"main"}, {"main core:window|close", "main core:window|is_visible"}},
      {{"core:window:all", "core:window:deny-close"}, {"main"}, {"main core:window|is_visible"}},
      // A denial wins whatever the order.
      {{"dialog:deny-open", "dialog:default"}, {"main"}, {"main plugin:dialog|save"}},
      {{"dialog:allow-open", "dialog:allow-open", "dialog:default"},
       {"b", "a"},
       {"a plugin:dialog|open", "a plugin:dialog|save", "b plugin:dialog|open",
        "b plugin:dialog|save"}},
      {{}, {"main"}, {}},
  };
  const auto known = manifests();
  for (const Case& each : cases) {
    const Capability capabilities[] = {capability(each.permissions, each.windows)};
    auto grants = resolve_grants(known, capabilities);
    ASSERT_TRUE(grants) << grants.error();
    EXPECT_EQ(commands_of(*grants), each.grants) << testing::PrintToString(each.permissions);
  }
}

TEST(ResolveGrants, RefusesUnknownAndCircularReferences) {
  struct Case {
    std::vector<std::string> permissions;
    std::string said;
  };
  // An unknown permission of a known manifest, an unknown manifest, and an identifier with no
  // manifest name.
  const Case cases[] = {
      {{"core:window:allow-minimize"}, "core:window:allow-minimize"},
      {{"tray:default"}, "tray:default"},
      {{"default"}, "must name its manifest"},
  };
  const auto known = manifests();
  for (const Case& each : cases) {
    const Capability capabilities[] = {capability(each.permissions)};
    auto grants = resolve_grants(known, capabilities);
    ASSERT_FALSE(grants) << each.said;
    EXPECT_NE(grants.error().find(each.said), std::string::npos) << grants.error();
  }

  auto looping = manifests();
  // Resolution must detect the cycle and report it instead of expanding without end.
  looping[0].sets["default"].push_back("all");  // all -> default -> all
  const Capability loop[] = {capability({"core:window:all"})};
  auto circular = resolve_grants(looping, loop);
  ASSERT_FALSE(circular);
  EXPECT_NE(circular.error().find("includes itself"), std::string::npos) << circular.error();

  auto twice = manifests();
  // A second copy of the dialog manifest makes its identifier ambiguous; the capability asks only
  // for core:window:all, so the duplicate is refused even when nothing uses it.
  twice.push_back(twice[1]);
  EXPECT_FALSE(resolve_grants(twice, loop));
}

TEST(ParseManifest, EnforcesTheAllowAndDenyRule) {
  struct Case {
    std::string name;
    std::function<void(json&)> change;
  };
  // Each change breaks one rule: every command needs an allow and a deny that name only itself,
  // permissions and commands are unique, a set may not take a permission's name, commands are a
  // list and the prefix is non-empty.
  const Case cases[] = {
      {"no deny for a command", [](json& m) { m["permissions"].erase(1); }},
      {"allow names another command",
       [](json& m) { m["permissions"][0]["allow"] = json::array({"close"}); }},
      {"allow also denies", [](json& m) { m["permissions"][0]["deny"] = json::array({"close"}); }},
      {"unknown command",
       [](json& m) {
         m["permissions"].push_back({{"identifier", "x"}, {"allow", {"fly"}}});
       }},
      {"permission twice", [](json& m) { m["permissions"].push_back(m["permissions"][0]); }},
      {"set named like a permission", [](json& m) { m["sets"].push_back(set("allow-close", {})); }},
      {"command twice", [](json& m) { m["commands"].push_back("close"); }},
      {"no prefix", [](json& m) { m["invoke_prefix"] = ""; }},
      {"commands not a list", [](json& m) { m["commands"] = "close"; }},
  };
  for (const Case& each : cases) {
    json document = module("core:window", "core:window|", {"is_visible", "close"},
                           json::array({set("default", {"allow-is-visible"})}));
    // The unchanged document must parse, so the refusal after the change comes from the change
    // alone.
    ASSERT_TRUE(parse_manifest(document)) << each.name;
    each.change(document);
    EXPECT_FALSE(parse_manifest(document)) << each.name;
  }
}

TEST(ParseCapability, OnlyTheApplicationsOwnPagesForNamedWindows) {
  json document = {{"identifier", "main"},
                   {"local", true},
                   {"windows", {"main"}},
                   {"permissions", {"core:default"}}};
  ASSERT_TRUE(parse_capability(document));
  // A capability must be local, list at least one window and give its permissions as a list; each
  // change below breaks one of these.
  for (auto change : std::vector<std::function<void(json&)>>{
           [](json& c) { c["local"] = false; }, [](json& c) { c.erase("local"); },
           [](json& c) { c["windows"] = json::array(); },
           [](json& c) { c["permissions"] = "core:default"; }}) {
    json changed = document;
    change(changed);
    EXPECT_FALSE(parse_capability(changed)) << changed.dump();
  }
}

}  // namespace
}  // namespace quorl::embed

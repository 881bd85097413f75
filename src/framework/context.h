#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::fw {

struct WindowConfig {
  std::string label;
  std::string title;
  std::string url;
  int width = 800;
  int height = 600;
  int min_width = 0;
  int min_height = 0;
};

struct Config {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  std::string content_security_policy;
  bool asset_protocol_enabled = false;
  bool global_page_api = true;
  std::vector<std::string> bundle_icons;
};

struct PackageInfo {
  std::string name;
  int major = 0, minor = 0, patch = 0;
  std::string description;
  std::string crate_name;
};

struct Icon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

// Where the pages come from: the framework's asset-provider interface.
class AssetProvider {
 public:
  virtual ~AssetProvider() = default;
  virtual void setup() = 0;
  // The unpacked bytes of `key` ("/" + path), or nothing.
  virtual std::optional<std::string> get(std::string_view key) const = 0;
  // Every (key, stored bytes) pair, without unpacking.
  virtual void iterate(
      const std::function<void(std::string_view key, std::string_view stored)>& visit) const = 0;
  // The script sources ("'sha256-…'") that apply to the page `key`.
  virtual std::vector<std::string> page_hashes(std::string_view key) const = 0;
};

// One framework command that a window may call ("plugin:dialog|open", "core:event|listen").
struct Grant {
  std::string command;
  std::string window;
};

struct PermissionTable {
  std::vector<Grant> grants;
  bool allows(std::string_view window, std::string_view command) const {
    for (const auto& grant : grants)
      if (grant.command == command && grant.window == window) return true;
    return false;
  }
};

struct AppContext {
  Config config;
  PackageInfo package;
  Icon default_window_icon;
  // Run in every page before its own scripts, in this order.
  std::vector<std::string> page_api_scripts;
  PermissionTable permissions;
  std::shared_ptr<AssetProvider> assets;
};

}  // namespace quorl::fw

#pragma once

#include <webkit/webkit.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "framework/context.h"
#include "framework/gtk/g_handles.h"
#include "framework/gtk/web_window.h"
#include "framework/shared/web_storage_folders.h"

namespace quorl::fw::gtk {

struct WebContextOptions {
  std::shared_ptr<AssetProvider> assets;
  std::string content_security_policy;
  Automation automation = Automation::Off;
  std::string product_name;
  std::string version;
  // Answers the web view that an automation session drives (the main window's).
  std::function<WebKitWebView*()> automation_view;
};

// The web engine's context: the asset scheme, the preferred languages of the process locale
// and, when asked for, automation by WebDriver.
GObjectPtr<WebKitWebContext> create_web_context(WebContextOptions options);

// Persistent web storage (local storage, IndexedDB, caches) in the folders given.
GObjectPtr<WebKitNetworkSession> create_network_session(const WebStorageFolders& folders);

}  // namespace quorl::fw::gtk

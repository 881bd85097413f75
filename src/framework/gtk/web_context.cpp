/*
 * Builds the web engine's context and the persistent network session. create_web_context sets the
 * preferred languages from the process environment and registers the asset scheme with the given
 * content security policy. When automation is on, it also allows WebDriver sessions. Each session
 * that starts is labelled with the product name and version, and is given the view that
 * options.automation_view returns whenever it asks for one. The automation details are copied into
 * a heap record that the context's signal connection owns and deletes when the connection goes.
 */
#include "framework/gtk/web_context.h"

#include <cstdio>
#include <cstdlib>

#include "framework/gtk/asset_scheme.h"
#include "framework/shared/preferred_languages.h"

namespace quorl::fw::gtk {
namespace {

// The automation details that both automation callbacks receive as their user data; it lives as
// long as the context's "automation-started" connection.
struct AutomationInfo {
  std::string product_name;
  std::string version;
  std::function<WebKitWebView*()> view;
};

// An environment that names no language leaves the engine's default untouched. The list handed
// over ends with nullptr and points into `languages`, which outlives the call.
void apply_preferred_languages(WebKitWebContext* context) {
  auto languages = preferred_languages([](const char* name) { return std::getenv(name); });
  if (languages.empty()) return;
  std::vector<const char*> list;
  for (const auto& language : languages) list.push_back(language.c_str());
  list.push_back(nullptr);
  webkit_web_context_set_preferred_languages(context, list.data());
}

WebKitWebView* on_create_web_view(WebKitAutomationSession*, gpointer data) {
  return static_cast<AutomationInfo*>(data)->view();
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
  auto* info = static_cast<AutomationInfo*>(data);
  WebKitApplicationInfo* application = webkit_application_info_new();
  webkit_application_info_set_name(application, info->product_name.c_str());
  unsigned major = 0, minor = 0, micro = 0;
  // Fields that do not parse keep 0: "1.4" gives 1.4.0, and text that does not start with a number
  // gives 0.0.0.
  std::sscanf(info->version.c_str(), "%u.%u.%u", &major, &minor, &micro);
  webkit_application_info_set_version(application, major, minor, micro);
  webkit_automation_session_set_application_info(session, application);
  webkit_application_info_unref(application);
  // Every session shares the same record, which stays valid because the context's connection, not
  // the session, owns it.
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_web_view), data);
}

void allow_automation(WebKitWebContext* context, const WebContextOptions& options) {
  webkit_web_context_set_automation_allowed(context, TRUE);
  // Freed by the destroy notify below once the handler is disconnected, so no session callback can
  // outlive it while connected.
  auto* info = new AutomationInfo{options.product_name, options.version, options.automation_view};
  g_signal_connect_data(
      context, "automation-started", G_CALLBACK(on_automation_started), info,
      [](gpointer data, GClosure*) { delete static_cast<AutomationInfo*>(data); }, GConnectFlags{});
}

}  // namespace

GObjectPtr<WebKitWebContext> create_web_context(WebContextOptions options) {
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new());
  apply_preferred_languages(context.get());
  register_asset_scheme(context.get(), options.assets, options.content_security_policy);
  if (options.automation == Automation::On) allow_automation(context.get(), options);
  return context;
}

// `data` holds local storage, IndexedDB and the like; `cache` holds the caches.
GObjectPtr<WebKitNetworkSession> create_network_session(const WebStorageFolders& folders) {
  return GObjectPtr<WebKitNetworkSession>(
      webkit_network_session_new(folders.data.c_str(), folders.cache.c_str()));
}

}  // namespace quorl::fw::gtk

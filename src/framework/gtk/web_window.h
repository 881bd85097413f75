#pragma once

#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/context.h"
#include "framework/gtk/g_handles.h"

namespace quorl::fw::gtk {

enum class Automation { Off, On };

// One window of the application with its web view. Main thread only.
class WebWindow : public std::enable_shared_from_this<WebWindow> {
 public:
  // A page's request: its JSON text value and the means to reply.
  using RequestSink =
      std::function<void(WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply)>;
  using ClosedSink = std::function<void(WebWindow& window)>;

  struct Options {
    WindowConfig config;
    GtkApplication* application = nullptr;
    WebKitWebContext* web_context = nullptr;
    WebKitNetworkSession* network_session = nullptr;
    std::vector<std::string> page_api_scripts;
    Automation automation = Automation::Off;
  };

  static std::shared_ptr<WebWindow> open(Options options, RequestSink on_request,
                                         ClosedSink on_closed);
  ~WebWindow();
  WebWindow(const WebWindow&) = delete;
  WebWindow& operator=(const WebWindow&) = delete;

  const std::string& label() const { return label_; }
  bool is_open() const { return window_ != nullptr; }
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return web_view_; }
  // True while the web view shows a page of the application's own origin.
  bool shows_own_page() const;

  void show();
  void hide();
  void unminimize();
  void focus();
  // Hands an event to the page API's listeners; pages of another origin get nothing.
  void deliver_event(const std::string& event, const std::string& payload_json);
  void close();

 private:
  WebWindow(std::string label, RequestSink on_request, ClosedSink on_closed);
  void build(const Options& options);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue* message,
                                    WebKitScriptMessageReply* reply, gpointer self);
  static void on_web_view_close(WebKitWebView*, gpointer self);
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);

  std::string label_;
  RequestSink on_request_;
  ClosedSink on_closed_;
  GtkWindow* window_ = nullptr;
  WebKitWebView* web_view_ = nullptr;
  GObjectPtr<WebKitUserContentManager> content_manager_;
};

}  // namespace quorl::fw::gtk

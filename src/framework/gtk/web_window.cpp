/*
 * Implements one application window: a GTK window whose only child is a web view loading an
 * application page. build creates a user content manager that injects the page API scripts into
 * the application origin's top frame and hands its script messages with replies to on_request_.
 * decide-policy lets through only navigations that may_navigate_to accepts, and destroy clears the
 * widget pointers before calling on_closed_. Every signal gets `this` as user data, so on_destroy
 * disconnects the view's handlers and the destructor disconnects the content manager's. open puts
 * the object in a shared_ptr before build, because the callbacks call shared_from_this.
 */
#include "framework/gtk/web_window.h"

#include "framework/gtk/g_handles.h"
#include "framework/shared/page_origin.h"
#include "support/diagnostics.h"

namespace quorl::fw::gtk {
namespace {

// The name under which the page API posts its requests (window.webkit.messageHandlers.quorl).
constexpr const char* kMessageHandler = "quorl";

// Run in the page's world with the arguments `event` and `payload` (JSON text), so no value is
// ever pasted into script text.
constexpr const char* kDispatchEvent =
    "const api = window.__QUORL__;"
    "if (api && typeof api.__dispatchEvent === 'function') api.__dispatchEvent(event, payload);";

void add_page_api(WebKitUserContentManager* manager, const std::vector<std::string>& scripts) {
  const std::string own_pages = std::string(kAppOrigin) + "/*";
  // The allow list must end with nullptr and point into `own_pages`, which lives until the loop
  // ends.
  const char* allow_list[] = {own_pages.c_str(), nullptr};
  for (const auto& source : scripts) {
    UserScriptPtr script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
  }
}

}  // namespace

WebWindow::WebWindow(std::string label, RequestSink on_request, ClosedSink on_closed)
    : label_(std::move(label)),
      on_request_(std::move(on_request)),
      on_closed_(std::move(on_closed)) {}

WebWindow::~WebWindow() {
  // Disconnects the message handler bound to `this`, so a message that arrives later does not
  // reach a destroyed window.
  if (content_manager_) g_signal_handlers_disconnect_by_data(content_manager_.get(), this);
}

std::shared_ptr<WebWindow> WebWindow::open(Options options, RequestSink on_request,
                                           ClosedSink on_closed) {
  // Uses `new` because the constructor is private and make_shared cannot reach it.
  std::shared_ptr<WebWindow> window(
      new WebWindow(options.config.label, std::move(on_request), std::move(on_closed)));
  // build runs only once the shared_ptr owns the window, since its callbacks rely on
  // shared_from_this.
  window->build(options);
  return window;
}

void WebWindow::build(const Options& options) {
  content_manager_.reset(webkit_user_content_manager_new());
  add_page_api(content_manager_.get(), options.page_api_scripts);
  // A null world name registers the handler in the default script world, the one the page API
  // scripts run in.
  webkit_user_content_manager_register_script_message_handler_with_reply(content_manager_.get(),
                                                                         kMessageHandler, nullptr);
  // The detailed signal name ("script-message-with-reply-received::quorl") delivers only this
  // handler's messages.
  g_signal_connect(content_manager_.get(),
                   (std::string("script-message-with-reply-received::") + kMessageHandler).c_str(),
                   G_CALLBACK(on_script_message), this);

  // Context, session and content manager are given as construction properties, because the web
  // view takes them only when it is created.
  web_view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", options.web_context, "network-session",
                   options.network_session, "user-content-manager", content_manager_.get(),
                   "is-controlled-by-automation", options.automation == Automation::On, nullptr));
  g_signal_connect(web_view_, "close", G_CALLBACK(on_web_view_close), this);
  g_signal_connect(web_view_, "decide-policy", G_CALLBACK(on_decide_policy), this);

  window_ = GTK_WINDOW(gtk_window_new());
  gtk_window_set_application(window_, options.application);
  gtk_window_set_title(window_, options.config.title.c_str());
  gtk_window_set_default_size(window_, options.config.width, options.config.height);
  // The minimum is set only when one is given; with only min_width = 800, the height minimum is
  // passed as 0.
  if (options.config.min_width > 0 || options.config.min_height > 0)
    gtk_widget_set_size_request(GTK_WIDGET(window_), options.config.min_width,
                                options.config.min_height);
  gtk_window_set_child(window_, GTK_WIDGET(web_view_));
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);

  webkit_web_view_load_uri(web_view_, app_page_url(options.config.url).c_str());
  gtk_window_present(window_);
}

// False after close, when web_view_ is null, and while the view has no URI yet.
bool WebWindow::shows_own_page() const {
  const char* uri = web_view_ ? webkit_web_view_get_uri(web_view_) : nullptr;
  return uri && is_own_page(uri);
}

void WebWindow::show() {
  // show, hide, unminimize, focus and close all do nothing after the window is destroyed, since
  // on_destroy nulls window_.
  if (window_) gtk_widget_set_visible(GTK_WIDGET(window_), TRUE);
}

void WebWindow::hide() {
  if (window_) gtk_widget_set_visible(GTK_WIDGET(window_), FALSE);
}

void WebWindow::unminimize() {
  if (window_) gtk_window_unminimize(window_);
}

void WebWindow::focus() {
  if (window_) gtk_window_present(window_);
}

void WebWindow::close() {
  if (window_) gtk_window_destroy(window_);
}

// Events for a closed window or for a page of another origin are dropped silently.
void WebWindow::deliver_event(const std::string& event, const std::string& payload_json) {
  if (!web_view_ || !shows_own_page()) return;
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&arguments, "{sv}", "event", g_variant_new_string(event.c_str()));
  g_variant_builder_add(&arguments, "{sv}", "payload", g_variant_new_string(payload_json.c_str()));
  // The vardict's entries become the script's arguments `event` and `payload`; -1 means the script
  // text ends at its nul. With no callback the result and any script error are ignored.
  webkit_web_view_call_async_javascript_function(web_view_, kDispatchEvent, -1,
                                                 g_variant_builder_end(&arguments), nullptr,
                                                 nullptr, nullptr, nullptr, nullptr);
}

gboolean WebWindow::on_script_message(WebKitUserContentManager*, JSCValue* message,
                                      WebKitScriptMessageReply* reply, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // Keeps the window alive while its handler runs, even if the handler closes it.
  auto keep = window->shared_from_this();
  window->on_request_(*window, message, reply);
  // TRUE tells WebKit the message is handled and will be answered through `reply`, possibly later.
  return TRUE;
}

void WebWindow::on_web_view_close(WebKitWebView*, gpointer self) {
  // A page calling window.close() destroys the GTK window, which then runs on_destroy.
  static_cast<WebWindow*>(self)->close();
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
  // Other decisions (new windows, responses) get WebKit's default handling.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  auto* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // The window shows the application's pages only: a page that tries to take it elsewhere (a
  // link, a script, a redirect) stays where it is.
  if (uri && may_navigate_to(uri)) return FALSE;
  // Ignoring the request and returning TRUE keeps the default handler from letting it through; the
  // log records only the target's origin.
  webkit_policy_decision_ignore(decision);
  log_failure("refused to take a window to another site", origin_of(uri ? uri : ""));
  return TRUE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* window = static_cast<WebWindow*>(self);
  // on_closed_ may drop the last owner, so this reference holds the object until the handler
  // returns.
  auto keep = window->shared_from_this();
  // The view's handlers are disconnected before the pointers are cleared, so none of them reaches
  // this object afterwards.
  g_signal_handlers_disconnect_by_data(window->web_view_, window);
  window->window_ = nullptr;
  window->web_view_ = nullptr;
  // Called last, when is_open() already returns false.
  window->on_closed_(*window);
}

}  // namespace quorl::fw::gtk

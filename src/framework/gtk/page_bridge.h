#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "framework/app.h"
#include "framework/context.h"
#include "framework/gtk/main_thread.h"
#include "framework/gtk/request_routing.h"
#include "framework/gtk/web_window.h"

namespace quorl::fw::gtk {

// Serves the requests that pages post through the page API: refuses what the page may not
// call, opens the native dialog, and hands everything else to the application's handler.
// Every request is answered exactly once.
class PageBridge {
 public:
  struct Options {
    std::shared_ptr<const MainThread> main_thread;
    CommandHandler handler;
    PermissionTable permissions;
    DialogPlugin dialog = DialogPlugin::Absent;
    AppHandle* app = nullptr;
  };
  explicit PageBridge(Options options) : options_(std::move(options)) {}

  // Main thread: one request of `window`'s page.
  void receive(WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);

 private:
  void hand_to_application(std::string command, json args, std::string window_label,
                           std::function<void(Reply)> respond);

  Options options_;
};

}  // namespace quorl::fw::gtk

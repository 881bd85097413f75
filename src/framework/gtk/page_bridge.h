#pragma once

#include <webkit/webkit.h>

#include <memory>

#include "framework/gtk/main_thread.h"
#include "framework/gtk/web_window.h"
#include "framework/shared/page_bridge.h"

namespace quorl::fw::gtk {

// Carries the requests that pages post as script messages to the shared bridge, and its replies
// back as the messages' replies.
class PageBridge {
 public:
  PageBridge(std::shared_ptr<const MainThread> main_thread, BridgeSetup setup)
      : main_thread_(std::move(main_thread)), setup_(std::move(setup)) {}

  // Main thread: one request of `window`'s page.
  void receive(WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);

 private:
  std::shared_ptr<const MainThread> main_thread_;
  BridgeSetup setup_;
};

}  // namespace quorl::fw::gtk

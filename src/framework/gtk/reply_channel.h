#pragma once

#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <functional>
#include <memory>
#include <string>

#include "framework/app.h"
#include "framework/gtk/main_thread.h"

namespace quorl::fw::gtk {

// The way back to one waiting page call. Callable from any thread, answered once (later
// answers are ignored); the reply itself is always sent from the main thread. When every copy
// is dropped without an answer the page still gets one, so its promise never stays pending.
std::function<void(Reply)> make_reply_channel(std::shared_ptr<const MainThread> main_thread,
                                              WebKitScriptMessageReply* reply, JSCContext* context,
                                              std::string command);

}  // namespace quorl::fw::gtk

#pragma once

#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <memory>

#include "framework/gtk/main_thread.h"
#include "framework/shared/reply_once.h"

namespace quorl::fw::gtk {

// Sends an encoded reply as the answer to one script message. Callable from any thread: the
// reply is sent, and the message's handles are released, on the main thread.
ReplySink make_reply_sink(std::shared_ptr<const MainThread> main_thread,
                          WebKitScriptMessageReply* reply, JSCContext* context);

}  // namespace quorl::fw::gtk

#include "framework/gtk/reply_channel.h"

#include "framework/gtk/g_handles.h"

namespace quorl::fw::gtk {
namespace {

// The handles of one script message; made on the main thread and released there.
class MessageReply {
 public:
  MessageReply(std::shared_ptr<const MainThread> main_thread, WebKitScriptMessageReply* reply,
               JSCContext* context)
      : main_thread_(std::move(main_thread)),
        reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}
  ~MessageReply() {
    main_thread_->post([reply = reply_, context = context_] {
      ScriptReplyPtr owned_reply(reply);
      GObjectPtr<JSCContext> owned_context(context);
    });
  }
  const MainThread& main_thread() const { return *main_thread_; }
  // Main thread only.
  void send(const std::string& text) const {
    GObjectPtr<JSCValue> value(jsc_value_new_string(context_, text.c_str()));
    webkit_script_message_reply_return_value(reply_, value.get());
  }

 private:
  std::shared_ptr<const MainThread> main_thread_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
};

}  // namespace

ReplySink make_reply_sink(std::shared_ptr<const MainThread> main_thread,
                          WebKitScriptMessageReply* reply, JSCContext* context) {
  auto message = std::make_shared<MessageReply>(std::move(main_thread), reply, context);
  return [message](std::string text) {
    // The closure keeps the handles alive until the reply has gone out.
    message->main_thread().post([message, text = std::move(text)] { message->send(text); });
  };
}

}  // namespace quorl::fw::gtk

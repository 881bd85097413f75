#include "framework/gtk/reply_channel.h"

#include <atomic>
#include <optional>

#include "framework/gtk/g_handles.h"
#include "framework/gtk/page_messages.h"

namespace quorl::fw::gtk {
namespace {

class PendingReply : public std::enable_shared_from_this<PendingReply> {
 public:
  PendingReply(std::shared_ptr<const MainThread> main_thread, WebKitScriptMessageReply* reply,
               JSCContext* context, std::string command)
      : main_thread_(std::move(main_thread)),
        reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))),
        command_(std::move(command)) {}

  ~PendingReply() {
    // The handles were made on the main thread and are released there; an unanswered call
    // is answered on the way.
    std::optional<std::string> last_word;
    if (!answered_.exchange(true))
      last_word = encode_reply(fail("Command " + command_ + " ended without an answer"));
    main_thread_->post([reply = reply_, context = context_, last_word = std::move(last_word)] {
      ScriptReplyPtr owned_reply(reply);
      GObjectPtr<JSCContext> owned_context(context);
      if (last_word) send(reply, context, *last_word);
    });
  }

  void answer(Reply value) {
    if (answered_.exchange(true)) return;
    // The handles are touched only on the main thread; the closure keeps this record alive.
    main_thread_->post([self = shared_from_this(), text = encode_reply(value)] {
      send(self->reply_, self->context_, text);
    });
  }

 private:
  static void send(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& text) {
    GObjectPtr<JSCValue> value(jsc_value_new_string(context, text.c_str()));
    webkit_script_message_reply_return_value(reply, value.get());
  }

  std::shared_ptr<const MainThread> main_thread_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::string command_;
  std::atomic<bool> answered_{false};
};

}  // namespace

std::function<void(Reply)> make_reply_channel(std::shared_ptr<const MainThread> main_thread,
                                              WebKitScriptMessageReply* reply, JSCContext* context,
                                              std::string command) {
  auto pending =
      std::make_shared<PendingReply>(std::move(main_thread), reply, context, std::move(command));
  return [pending](Reply value) { pending->answer(std::move(value)); };
}

}  // namespace quorl::fw::gtk

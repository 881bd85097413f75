/*
 * Passes each script message from a window's page to the shared request handling. Along with it go
 * a reply sink that answers the page and a dialog opener tied to that window.
 */
#include "framework/gtk/page_bridge.h"

#include "framework/gtk/file_dialog.h"
#include "framework/gtk/g_handles.h"
#include "framework/gtk/reply_channel.h"

namespace quorl::fw::gtk {
namespace {

std::string message_text(JSCValue* message) {
  // A message that is not a string becomes empty text rather than failing here.
  if (!jsc_value_is_string(message)) return {};
  GCharPtr text(jsc_value_to_string(message));
  return text ? std::string(text.get()) : std::string();
}

}  // namespace

void PageBridge::receive(WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) {
  const std::string text = message_text(message);
  serve_page_request(setup_,
                     {.text = text,
                      .window = window.label(),
                      .origin = window.shows_own_page() ? PageOrigin::Own : PageOrigin::Foreign},
                     make_reply_sink(main_thread_, reply, jsc_value_get_context(message)),
                     [&window](const OpenOptions& options, std::function<void(Reply)> respond) {
                       open_file_dialog(window.gtk_window(), options, std::move(respond));
                     });
}

}  // namespace quorl::fw::gtk

#include "framework/gtk/page_bridge.h"

#include <exception>

#include "framework/gtk/dialog_options.h"
#include "framework/gtk/file_dialog.h"
#include "framework/gtk/g_handles.h"
#include "framework/gtk/page_messages.h"
#include "framework/gtk/reply_channel.h"

namespace quorl::fw::gtk {
namespace {

std::string message_text(JSCValue* message) {
  if (!jsc_value_is_string(message)) return {};
  GCharPtr text(jsc_value_to_string(message));
  return text ? std::string(text.get()) : std::string();
}

}  // namespace

void PageBridge::receive(WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto request = parse_page_request(message_text(message));
  auto respond = make_reply_channel(options_.main_thread, reply, jsc_value_get_context(message),
                                    request ? request->command : std::string("(unreadable)"));
  if (!request) {
    respond(std::unexpected(request.error()));
    return;
  }

  auto routing =
      route_request({.command = request->command,
                     .window = window.label(),
                     .origin = window.shows_own_page() ? PageOrigin::Own : PageOrigin::Foreign,
                     .permissions = &options_.permissions,
                     .dialog = options_.dialog});
  switch (routing.route) {
    case Route::Refuse:
      respond(fail(std::move(routing.message)));
      return;
    case Route::DialogOpen: {
      auto options = parse_open_options(request->args);
      if (!options) {
        respond(std::unexpected(options.error()));
        return;
      }
      open_file_dialog(window.gtk_window(), *options, std::move(respond));
      return;
    }
    case Route::Client:
      hand_to_application(std::move(request->command), std::move(request->args), window.label(),
                          std::move(respond));
      return;
  }
}

void PageBridge::hand_to_application(std::string command, json args, std::string window_label,
                                     std::function<void(Reply)> respond) {
  if (!options_.handler) {
    respond(fail(command_not_found(command)));
    return;
  }
  Request request{.command = command,
                  .args = std::move(args),
                  .window_label = std::move(window_label),
                  .app = options_.app,
                  .respond = respond};
  bool taken = false;
  // The handler runs inside a GTK signal; nothing may unwind through the C frames above.
  try {
    taken = options_.handler(std::move(request));
  } catch (const std::exception& error) {
    respond(fail("Command " + command + " failed: " + error.what()));
    return;
  } catch (...) {
    respond(fail("Command " + command + " failed"));
    return;
  }
  if (!taken) respond(fail(command_not_found(command)));
}

}  // namespace quorl::fw::gtk

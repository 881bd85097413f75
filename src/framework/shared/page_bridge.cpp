/*
 * Serves one request posted by a page, from its JSON text to exactly one reply. The request is
 * parsed and then routed by command, window, origin and permissions. It is then refused, passed to
 * the native open dialog, or passed to the application's handler. The responder is made before
 * parsing, so even unreadable text gets a reply.
 */
#include "framework/shared/page_bridge.h"

#include <exception>
#include <string>

#include "framework/shared/page_messages.h"

namespace quorl::fw {
namespace {

void hand_to_application(const BridgeSetup& setup, PageRequest request, std::string_view window,
                         std::function<void(Reply)> respond) {
  // The command is copied before request.args is moved into the Request, so the error messages
  // below can still name it.
  const std::string command = request.command;
  if (!setup.handler) {
    respond(fail(command_not_found(command)));
    return;
  }
  bool taken = false;
  try {
    taken = setup.handler(Request{.command = command,
                                  .args = std::move(request.args),
                                  .window_label = std::string(window),
                                  .app = setup.app,
                                  .respond = respond});
  } catch (const std::exception& error) {
    // If the handler already answered before it threw, reply_once ignores this second reply.
    respond(fail("Command " + command + " failed: " + error.what()));
    return;
  } catch (...) {
    respond(fail("Command " + command + " failed"));
    return;
  }
  // A false return means the handler does not know the command, even if it kept respond.
  if (!taken) respond(fail(command_not_found(command)));
}

}  // namespace

void serve_page_request(const BridgeSetup& setup, const PageCall& call, ReplySink send,
                        const DialogOpener& open_dialog) {
  auto request = parse_page_request(call.text);
  // The placeholder name only shows up in the "ended without an answer" message, if that message
  // is ever sent for an unparsable request.
  auto respond =
      reply_once(request ? request->command : std::string("(unreadable)"), std::move(send));
  if (!request) {
    respond(std::unexpected(request.error()));
    return;
  }
  auto routing = route_request({.command = request->command,
                                .window = call.window,
                                .origin = call.origin,
                                .permissions = &setup.permissions,
                                .dialog = open_dialog ? setup.dialog : DialogPlugin::Absent});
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
      open_dialog(*options, std::move(respond));
      return;
    }
    case Route::Client:
      hand_to_application(setup, std::move(*request), call.window, std::move(respond));
      return;
  }
}

}  // namespace quorl::fw

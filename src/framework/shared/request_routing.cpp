#include "framework/shared/request_routing.h"

namespace quorl::fw {
namespace {
constexpr std::string_view kDialogOpen = "plugin:dialog|open";
}

bool is_framework_command(std::string_view command) {
  return command.starts_with("plugin:") || command.starts_with("core:");
}

std::string command_not_found(std::string_view command) {
  return "Command " + std::string(command) + " not found";
}

Routing route_request(const RoutingInput& input) {
  std::string name(input.command);
  // The bridge is visible to any page the window shows, so a page of another origin must not
  // reach the native side even by posting to the message handler directly.
  if (input.origin != PageOrigin::Own)
    return {Route::Refuse, "Command " + name + " not allowed: the page is not the application's"};
  if (!is_framework_command(input.command)) return {Route::Client, {}};
  if (!input.permissions || !input.permissions->allows(input.window, input.command))
    return {Route::Refuse,
            "Command " + name + " not allowed for window " + std::string(input.window)};
  if (input.command == kDialogOpen && input.dialog == DialogPlugin::Registered)
    return {Route::DialogOpen, {}};
  return {Route::Refuse, command_not_found(input.command)};
}

}  // namespace quorl::fw

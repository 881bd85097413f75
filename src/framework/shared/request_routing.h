#pragma once

#include <string>
#include <string_view>

#include "framework/context.h"

namespace quorl::fw {

// Where a page's request goes.
enum class Route {
  Client,      // the application's command handler
  DialogOpen,  // the native open dialog
  Refuse,      // answered at once with the message
};

enum class PageOrigin { Own, Foreign };
enum class DialogPlugin { Registered, Absent };

struct RoutingInput {
  std::string_view command;
  std::string_view window;
  PageOrigin origin = PageOrigin::Foreign;
  const PermissionTable* permissions = nullptr;
  DialogPlugin dialog = DialogPlugin::Absent;
};

struct Routing {
  Route route = Route::Refuse;
  std::string message;  // for Route::Refuse
};

// Framework commands carry the "plugin:" or "core:" prefix; everything else is the client's.
bool is_framework_command(std::string_view command);

// "Command {name} not found", the text of a name that nothing answers.
std::string command_not_found(std::string_view command);

// Decides a request: only the application's own pages are served; framework commands must
// also be granted to the calling window.
Routing route_request(const RoutingInput& input);

}  // namespace quorl::fw

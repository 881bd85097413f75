#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/command_table.h"
#include "core/core_state.h"
#include "framework/app.h"
#include "memory/memory_state.h"
#include "support/result.h"

namespace quorl::memory {

using json = nlohmann::json;

// What the projects page asks for when it connects an agent client to a project.
struct AgentConnection {
  std::string environment_id;
  std::string client_id;
  std::string library_id;
  std::string project_id;
  std::string mode;
};

// Passes a service method of the project-memory pages on to the service. Only the window
// "main" may call it, and only with a method name of 1 to 64 ASCII letters and digits other
// than "connectProjectAgent", which only memory_connect sends.
[[nodiscard]] Result<json> memory_call(fw::AppHandle& app, std::string_view window, Memory& memory,
                                       std::string_view method, json args);

// Connects an agent client of a browser environment to a project: asks the core program for
// the client's profile folder in that environment, then sends "connectProjectAgent".
[[nodiscard]] Result<json> memory_connect(fw::AppHandle& app, std::string_view window,
                                          Memory& memory, const core::Core& core,
                                          const AgentConnection& connection);

// True for a name memory_call passes on.
bool is_passable_method(std::string_view method);

// The profile folder in the core program's "memory-profile" answer: exactly one JSON string
// holding an absolute path.
[[nodiscard]] Result<std::string> profile_directory(std::string_view core_output);

// Adds `memory_call` and `memory_connect`.
void register_memory_commands(app::CommandTable& table, Memory& memory, const core::Core& core);

}  // namespace quorl::memory

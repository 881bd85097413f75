#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::agent_access {

using json = nlohmann::json;

// The AI clients that may read the memory ("agent-access.json"): each access client with its
// permission (read or propose), the libraries and scopes it reads, the projects it reaches; which
// one is selected for editing; which installed client each connection was made for. Connecting
// an installed Claude Code or Codex writes the service's entry into that client's own
// configuration (in CLAUDE_CONFIG_DIR or CODEX_HOME).

json state(Store& store, const json& args);        // agentAccess
json available(Store& store, const json& args);    // agentClientsAvailable
json connect(Store& store, const json& args);      // connectAgent client
json revoke(Store& store, const json& args);       // revokeAgentClient client (or project grant)
json save_client(Store& store, const json& args);  // saveAgentClient profile
json select(Store& store, const json& args);       // selectAgentClient client

// The access clients as readers of one place: each {name, mode, allowed}.
json readers_of(Store& store, std::string_view library_id, std::string_view project,
                std::string_view scope);
// The name of an access client, or "" when there is none of that identifier.
std::string client_name(Store& store, std::string_view client_id);

}  // namespace memory_standin::agent_access

#pragma once

#include <string_view>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::project_grants {

using json = nlohmann::json;

// A coding agent of one browser environment allowed into one project ("project-grants.json"):
// made by the client's "connectProjectAgent" request, read by the projects page, revoked by
// its identifier.

json connect(Store& store, const json& args);  // connectProjectAgent {clientId, environmentId, …}
json status(Store& store, const json& args);   // projectAgentStatus {libraryId, projectId, …}
// Turns the grant of that identifier off; false when there is none.
bool revoke(Store& store, std::string_view grant_id);

}  // namespace memory_standin::project_grants

#pragma once

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin {

using json = nlohmann::json;

// The project libraries as the projects, records and settings pages read them: per library of
// category "brain" its manifest (projects, templates, folders) and the folders linked to its
// projects on this computer, with the service's preferences.
json workspace_state_of(Store& store);
json workspace_state_method(Store& store, const json& args);

// The folders linked to projects ("external-projects.json": library -> project -> folder).
json external_projects(Store& store, std::string_view library_id);
void save_external_project(Store& store, std::string_view library_id, std::string_view project_id,
                           std::string_view folder);

}  // namespace memory_standin

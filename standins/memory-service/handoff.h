#pragma once

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin {

// exportHandoff project: the project's confirmed decisions and knowledge, its notes and recent
// activity, written as one Markdown document into the library's "docs/handoffs" for whoever
// takes the project over. Answers {path, libraryId, records}.
nlohmann::json export_handoff(Store& store, const nlohmann::json& args);

}  // namespace memory_standin

#pragma once

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::proposals {

using json = nlohmann::json;

// Suggestions that agents submit for review: one Markdown file each in a project library's
// "inbox/proposals", its fields in the file's header. Accepting one saves it as a confirmed
// record; either way the suggestion keeps its decision.

json list(Store& store, const json& args);     // memoryProposals
json resolve(Store& store, const json& args);  // resolveMemoryProposal id, "accept" or "reject"

}  // namespace memory_standin::proposals

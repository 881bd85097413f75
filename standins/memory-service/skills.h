#pragma once

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::skills {

using json = nlohmann::json;

// Skills: every "SKILL.md" of every library (its name and description from the file's header),
// read and saved with the versions each save replaces kept in the library's history folder.

json list(Store& store, const json& args);    // listSkills
json detail(Store& store, const json& args);  // skillDetail library, path
json save(Store& store, const json& args);    // saveSkill {libraryId, path, content, baseRevision}

}  // namespace memory_standin::skills

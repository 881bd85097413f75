#pragma once

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::catalogue {

using json = nlohmann::json;

// The files tab: documents of every library by type (a search over the full-text index), the
// folders as they are on disk, and a document read in windows of lines.

json list(Store& store, const json& args);       // catalogList {query, category, libraryId, …}
json directory(Store& store, const json& args);  // catalogDirectory {libraryId, path, …}
json read(Store& store, const json& args);       // catalogRead {libraryId, path, revision, …}

}  // namespace memory_standin::catalogue

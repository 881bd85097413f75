#pragma once

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin {

// fileAction library, action, path, new path: "open" shows the file or folder with the
// computer's own program, "mkdir" makes a folder, "rename" moves a file or folder inside the
// library, "delete" moves it into the library's hidden deleted-items folder (nothing is lost),
// "download" answers the local file (every file of a library is local here).
nlohmann::json file_action(Store& store, const nlohmann::json& args);

}  // namespace memory_standin

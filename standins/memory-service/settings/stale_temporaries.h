#pragma once

#include <filesystem>

#include <nlohmann/json.hpp>

#include "remote_library.h"
#include "store.h"

namespace memory_standin::settings {

// A run of a library first removes the temporaries that an earlier write of this service left
// when it was killed part-way: in the library's folder and in the library's copy where its
// connection keeps it. Only files named exactly as the writers name them (".recallory-tmp-" and
// six letters or digits) are taken, never a link, a folder or a look-alike of the user's, and
// only once nothing can still be writing them (see the .cpp). A temporary that cannot be removed
// stays; nothing else depends on it.
void remove_stale_temporaries(Store& store, const nlohmann::json& library,
                              const RemoteLibrary& remote);

// Removes every temporary in a folder that only a run of this service writes and that no run
// writes now (a recovery folder whose job was cut off): each one there is a killed write's.
void remove_temporaries_left_in(const std::filesystem::path& folder);

}  // namespace memory_standin::settings

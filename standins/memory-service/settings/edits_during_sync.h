#pragma once

#include <filesystem>
#include <string_view>

#include "remote_library.h"
#include "store.h"
#include "sync_plan.h"

namespace memory_standin::settings {

// For tests: a user's save that lands while a run is under way, at a moment a test can rely on.
// "editDuringSync" in the stand-in's control file maps a library path to the text a user saves
// there ({"zzz.md": "本机改的\n"}). Once a run's plan is made, before the run changes anything,
// each listed path that the run would replace, remove or send is written with that text, as an
// editor saves it; each path once per library and service process. Without the key nothing
// happens.
void edit_as_the_user_meanwhile(Store& store, std::string_view library_id,
                                const std::filesystem::path& root, const Plan& plan,
                                const RemoteLibrary& remote);

}  // namespace memory_standin::settings

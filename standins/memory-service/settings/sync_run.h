#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "store.h"

namespace memory_standin::settings {

// One backup (a library in mode "backup": its files go to the connection as a new set) or one
// two-way synchronisation (a test library: changes travel both ways, against the set both sides
// last agreed on). A file changed on both sides is a conflict: the run then changes nothing and
// waits for the user's choice. So is every file the other side would remove or replace here
// when that side no longer holds what was agreed, and every deletion of a run that would delete
// more than half of the agreed files. The choices made since are applied first, each only while
// both sides of its file are still as the user saw them.
//
// The outcome is written into the library's record (status, lastError, lastSync, counts,
// backupTask) and the log; a failure of the run itself is recorded there, not thrown. A library
// that is only local is refused.
void run_library(Store& store, std::string_view library_id);

// Brings one file that only the other side holds (a test library's cloud-only entry) into the
// library, checked against its digest; answers its local path. Refuses a path the last
// synchronisation does not list, and one this computer already has.
std::filesystem::path download_remote_file(Store& store, std::string_view library_id,
                                           std::string_view relative);

// The text of a conflict copy's name: "计划 (冲突副本 host 20261201T220005Z).md".
std::string conflict_copy_path(std::string_view path, std::string_view device);

}  // namespace memory_standin::settings

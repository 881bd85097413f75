#pragma once

#include <optional>
#include <string>

#include "library_files.h"
#include "remote_library.h"
#include "sync_state.h"

namespace memory_standin::settings {

// A file that could not be read whole takes no part in a run, and nothing anywhere changes
// because of it: it is never sent shorter, and its absence from the scan is no deletion.
//
// Before planning: the plan is shown each such file as the other side has it (or not at all),
// so nothing is sent, fetched, deleted or asked about for it; an earlier conflict choice for it
// is not applied.
void hold_back_unreadable(LocalFiles& local, SyncState& state,
                          const std::optional<BackupSet>& latest);
// After the run: what both sides had agreed on for those files stays as it was, so the next run
// that can read them compares them with what was really agreed.
void keep_agreement_on_unreadable(FileMap& agreed, const FileMap& before, const LocalFiles& local);

// The run's error: how many files failed, with the first one's text.
std::string unreadable_text(const LocalFiles& local);

}  // namespace memory_standin::settings

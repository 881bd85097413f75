#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote_library.h"
#include "store.h"

namespace memory_standin::settings {

using json = nlohmann::json;

// What a recovery job restores: its record (as `recoveryJobs` shows it), the backup it reads
// and each file with the digest of the content it gets there, in order.
struct RecoveryWork {
  json job;
  RemoteLibrary remote;
  std::vector<std::pair<std::string, std::string>> files;  // path, digest
};

// Carries the job out a few files at a time on the service's timer, so that `cancel` and every
// other request are answered while it runs, and answers the request being handled once it
// ends: {jobId, status, completedFiles, keptFiles, totalFiles, destination, error}. The job is
// kept with its total at once and with its count as it goes, so a service stopped part-way
// leaves it with real counts.
//
// A file is written only where the recovery folder has none. A job writes each path with one
// content only, so a file there with that content is done, and a file with any other content
// was changed by the user since (or put there by them): it is kept as it is and counted apart.
// So is a path the user turned into a folder, and one below a folder they turned into a file.
void start_recovery(Store& store, RecoveryWork work);

// Every kept job, newest first, a running one with its progress. A job kept as running that no
// run of this service carries out (the service stopped during it) is unfinished, with the count
// of what its folder holds, the cut-off write's temporary removed and a reason that says so,
// and is kept like that from now on.
json recovery_job_list(Store& store);
// That job as the list shows it; refuses an unknown one.
json recovery_job(Store& store, std::string_view id);

// Stops every running restore between two files, keeping what it restored: the job is paused,
// its request answered, and a retry carries on from there.
void pause_recoveries(Store& store);

}  // namespace memory_standin::settings

#pragma once

#include <chrono>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "store.h"

namespace memory_standin::settings {

using json = nlohmann::json;

// A long import or export. Its request is answered when the work is done, not at once: the
// work runs in short slices on the service's timer, so `brainJobs` (which the pages poll every
// 600 ms meanwhile) and every other request are answered between the slices with the job's
// real progress. The snapshot reports it as the running transfer, and `cancel` stops it
// between two items, keeping what was done.
struct TransferWork {
  std::string kind;     // "import" or "export"
  std::string message;  // "正在导入" / "正在导出"
  std::size_t total = 0;
  // Handles item `index` (0 … total-1); a refusal ends the job with its text.
  std::function<void(Store&, std::size_t index)> item;
  // The request's result, once every item is done.
  std::function<json(Store&)> finish;
  // The path shown in the progress for item `index`.
  std::function<std::string(std::size_t index)> path_of;
};

// Starts the job for the request being handled and marks the request as answered later.
// Refuses while another transfer runs.
void start_transfer(Store& store, TransferWork work);

// Every job of this service run, newest first: {jobs: [{id, kind, status ("running",
// "complete", "error", "cancelled"), done, total, message, startedAt, finishedAt, error}]}.
json transfer_jobs(Store& store);

// A pause after each item of a long job (a transfer, a restore), for tests that watch the
// progress: "itemDelayMs" in the stand-in's control file; none otherwise.
std::chrono::milliseconds item_delay(Store& store);

// Stops the running job after its current item; its request fails with a text that says what
// was kept.
void cancel_jobs(Store& store);

}  // namespace memory_standin::settings

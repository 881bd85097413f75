#include "recovery_jobs.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <system_error>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "file_errors.h"
#include "json_file.h"
#include "library_paths.h"
#include "snapshot.h"
#include "stale_temporaries.h"
#include "transfer_jobs.h"

namespace memory_standin::settings {
namespace {

constexpr std::string_view kJobsFile = "recovery-jobs.json";
constexpr std::size_t kKeptJobs = 50;
// One slice of work takes about this long before the service answers waiting requests.
constexpr auto kSliceBudget = std::chrono::milliseconds(20);
// Keeping the count rewrites the whole jobs file, so it is kept this often rather than per file.
constexpr auto kProgressKeptEvery = std::chrono::milliseconds(500);
constexpr std::string_view kInterrupted = "恢复过程被中断，已完成内容保留，可点击重试继续。";

struct Run {
  RecoveryWork work;
  json request_id;
  std::size_t next = 0;  // the file restored next
  int completed = 0;
  int kept = 0;
  Clock::time_point kept_at = Clock::now();
};

// The runs of this service, by job identifier.
using Runs = std::map<std::string, std::shared_ptr<Run>>;

Runs& runs_of(Store& store) {
  return store.cache<Runs>("settings.recovery-runs");
}

std::string timer_of(const json& job) {
  return "settings.recovery." + job.value("id", "");
}

json load_jobs(Store& store) {
  json kept = store.read(kJobsFile, json::object());
  return array_member(kept, "jobs");
}

void save_job(Store& store, const json& job) {
  json jobs = load_jobs(store);
  bool replaced = false;
  for (auto& entry : jobs)
    if (entry.is_object() && entry.value("id", "") == job.value("id", "")) {
      entry = job;
      replaced = true;
    }
  if (!replaced) jobs.insert(jobs.begin(), job);
  if (jobs.size() > kKeptJobs) jobs.erase(jobs.begin() + kKeptJobs, jobs.end());
  store.write(kJobsFile, {{"jobs", jobs}});
}

enum class Restored { Verified, KeptAsChanged };

// Writes the file where the folder has none; a file there is only read, never written over.
// Where the user put a folder in the file's place, or a file in the place of a folder the file
// was restored into, that is their change too: it is kept as it is.
Restored restore_file(RemoteLibrary& remote, const fs::path& destination, const std::string& path,
                      const std::string& digest) {
  auto where = inside_library(destination, path);
  std::error_code error;
  auto found = fs::symlink_status(where, error);
  if (error == std::errc::not_a_directory) return Restored::KeptAsChanged;
  if (found.type() == fs::file_type::not_found) {
    write_text(where, remote.get(digest));
    if (file_sha256(where) != digest) refuse("恢复的文件校验不一致：" + path);
    return Restored::Verified;
  }
  if (error) refuse(read_failure_text(where, error.value()));
  if (fs::is_directory(found)) return Restored::KeptAsChanged;
  auto there = read_whole_file(where);
  if (!there) refuse(there.error());
  return bytes_sha256(*there) == digest ? Restored::Verified : Restored::KeptAsChanged;
}

json answer_of(const json& job) {
  return {{"jobId", job["id"]},
          {"status", job["status"]},
          {"completedFiles", job["completedFiles"]},
          {"keptFiles", job["keptFiles"]},
          {"totalFiles", job["totalFiles"]},
          {"destination", job["destination"]},
          {"error", job["error"]}};
}

void log_end(Store& store, const json& job) {
  std::string status = job.value("status", "");
  std::string done = std::to_string(job.value("completedFiles", 0));
  int kept = job.value("keptFiles", 0);
  if (status == "complete")
    add_log(store, "success",
            "已校验恢复 " + done + " 个文件到 " + job.value("destination", "") +
                (kept > 0 ? "，" + std::to_string(kept) + " 个文件在恢复后被修改，已保留" : ""));
  else if (status == "paused")
    add_log(store, "info",
            "已暂停恢复：已完成 " + done + " / " + std::to_string(job.value("totalFiles", 0)) +
                " 个文件，已完成的内容保留");
  else
    add_log(store, "error", "恢复尚未完成：" + job.value("error", ""));
}

void note_counts(Run& run) {
  run.work.job["completedFiles"] = run.completed;
  run.work.job["keptFiles"] = run.kept;
}

void end_run(Store& store, const std::shared_ptr<Run>& run, std::string_view status, json error) {
  note_counts(*run);
  json& job = run->work.job;
  runs_of(store).erase(job.value("id", ""));
  store.cancel(timer_of(job));
  job["status"] = status;
  job["error"] = std::move(error);
  job["updatedAt"] = iso_now();
  try {
    save_job(store, job);
    log_end(store, job);
  } catch (const std::exception&) {
    // The answer still says how the job ended; kept as running, the list shows it interrupted.
  }
  store.emit({{"id", run->request_id}, {"result", answer_of(job)}});
}

void keep_progress(Store& store, Run& run) {
  note_counts(run);
  if (Clock::now() - run.kept_at < kProgressKeptEvery) return;
  run.work.job["updatedAt"] = iso_now();
  save_job(store, run.work.job);
  run.kept_at = Clock::now();
}

void run_slice(Store& store, const std::shared_ptr<Run>& run) {
  auto started = Clock::now();
  auto delay = item_delay(store);
  const auto& files = run->work.files;
  fs::path destination = run->work.job.value("destination", "");
  while (run->next < files.size()) {
    const auto& [path, digest] = files[run->next];
    try {
      if (restore_file(run->work.remote, destination, path, digest) == Restored::Verified)
        ++run->completed;
      else
        ++run->kept;
    } catch (const std::exception& failure) {
      return end_run(store, run, "error", path + "：" + failure.what());
    }
    ++run->next;
    if (delay.count() > 0 || Clock::now() - started >= kSliceBudget) break;
  }
  if (run->next >= files.size()) return end_run(store, run, "complete", nullptr);
  try {
    keep_progress(store, *run);
  } catch (const std::exception& failure) {
    return end_run(store, run, "error", failure.what());
  }
  store.at(timer_of(run->work.job), Clock::now() + delay,
           [run](Store& later) { run_slice(later, run); });
}

// The regular files below a folder, links not followed.
int files_below(const fs::path& folder) {
  int count = 0;
  std::error_code error;
  fs::recursive_directory_iterator entry(folder, fs::directory_options::skip_permission_denied,
                                         error);
  for (fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
    std::error_code ignored;
    count += fs::is_regular_file(entry->symlink_status(ignored)) ? 1 : 0;
  }
  return count;
}

// A job that a stopped service was carrying out: its count was kept only now and then, but its
// folder is its own and every file there arrived whole (each is renamed into place), so the
// files in it, less those kept as the user changed them, are what it restored. The temporary
// of the write the stop cut off goes first.
void take_stock_of_cut_off(json& job) {
  fs::path destination = job.value("destination", "");
  remove_temporaries_left_in(destination);
  int total = job.value("totalFiles", 0);
  int restored = std::min(total, files_below(destination)) - job.value("keptFiles", 0);
  job["completedFiles"] = std::max(job.value("completedFiles", 0), restored);
  job["status"] = "error";
  job["error"] = kInterrupted;
}

// The kept jobs; one kept as running that no run carries out is marked interrupted and kept so.
json settled_jobs(Store& store) {
  json jobs = load_jobs(store);
  const auto& runs = runs_of(store);
  bool settled = false;
  for (auto& job : jobs) {
    if (!job.is_object() || job.value("status", "") != "running") continue;
    if (auto live = runs.find(job.value("id", "")); live != runs.end()) {
      job = live->second->work.job;
      continue;
    }
    take_stock_of_cut_off(job);
    settled = true;
  }
  if (settled) store.write(kJobsFile, {{"jobs", jobs}});
  return jobs;
}

}  // namespace

void start_recovery(Store& store, RecoveryWork work) {
  if (store.request_id.is_null()) refuse("资料服务无法开始这个任务。");
  auto run = std::make_shared<Run>(Run{.work = std::move(work), .request_id = store.request_id});
  json& job = run->work.job;
  job["status"] = "running";
  job["error"] = nullptr;
  job["totalFiles"] = run->work.files.size();
  job["completedFiles"] = 0;
  job["keptFiles"] = 0;
  job["updatedAt"] = iso_now();
  save_job(store, job);
  runs_of(store)[job.value("id", "")] = run;
  store.answer_later = true;
  store.at(timer_of(job), Clock::now(), [run](Store& later) { run_slice(later, run); });
}

json recovery_job_list(Store& store) {
  return {{"jobs", settled_jobs(store)}};
}

json recovery_job(Store& store, std::string_view id) {
  for (const auto& job : settled_jobs(store))
    if (job.is_object() && job.value("id", "") == id) return job;
  refuse("找不到这个恢复任务，请刷新后重试。");
}

void pause_recoveries(Store& store) {
  // A copy: ending a run takes it out of the service's runs.
  Runs running = runs_of(store);
  for (const auto& [id, run] : running) end_run(store, run, "paused", nullptr);
}

}  // namespace memory_standin::settings

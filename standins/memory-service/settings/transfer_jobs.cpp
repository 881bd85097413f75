/*
 * Runs one long import or export at a time as a chain of timer callbacks. start_transfer records a
 * Job, publishes its progress and schedules run_slice. run_slice handles items until the slice
 * budget or the configured item delay says to yield, then schedules itself again. end_job closes
 * the record, clears the shared progress and answers the waiting request with finish's result or
 * the error. Job records live in a per-store cache that brainJobs reads, and cancelling only sets
 * a flag that the next slice checks.
 */
#include "transfer_jobs.h"

#include <chrono>
#include <deque>
#include <memory>

#include "arguments.h"
#include "clock_text.h"
#include "ids.h"
#include "scenario.h"
#include "settings_methods.h"

namespace memory_standin::settings {
namespace {

// Only the newest 20 records are listed. A new job can start only when none is running and is
// pushed to the front, so trimming only ever drops finished jobs.
constexpr std::size_t kKeptJobs = 20;
// One slice of work takes about this long before the service answers waiting requests.
constexpr auto kSliceBudget = std::chrono::milliseconds(20);

struct Job {
  json record;  // as brainJobs shows it
  json request_id;
  TransferWork work;
  bool cancel_requested = false;
};

struct Jobs {
  std::deque<std::shared_ptr<Job>> all;  // newest first
  std::shared_ptr<Job> running;
};

Jobs& jobs_of(Store& store) {
  return store.cache<Jobs>("settings.transfer-jobs");
}

void show_progress(Store& store, const Job& job, const std::string& path) {
  store.running = true;
  store.progress = {{"message", job.work.message},
                    {"phase", job.work.kind == "import" ? "导入" : "导出"},
                    {"path", path},
                    {"done", job.record["done"]},
                    {"total", job.record["total"]}};
  store.changed();
}

// The status is written before finish runs. If finish throws, the record is rewritten to "error"
// and the request gets the exception text instead of a result. The running slot is cleared before
// the request is answered.
void end_job(Store& store, Job& job, std::string status, std::optional<std::string> error) {
  job.record["status"] = status;
  job.record["finishedAt"] = iso_now();
  job.record["error"] = error ? json(*error) : json(nullptr);
  store.running = false;
  store.progress = nullptr;
  store.changed();
  auto& jobs = jobs_of(store);
  jobs.running.reset();
  if (error) {
    store.emit({{"id", job.request_id}, {"error", *error}});
    return;
  }
  try {
    store.emit({{"id", job.request_id}, {"result", job.work.finish(store)}});
  } catch (const std::exception& failure) {
    job.record["status"] = "error";
    job.record["error"] = failure.what();
    store.emit({{"id", job.request_id}, {"error", failure.what()}});
  }
}

// With a positive item delay, each slice handles exactly one item and then waits that delay. With
// no delay it keeps going until 20 ms have passed, then yields with a zero-delay reschedule so
// queued requests get answered. Example: at 5 ms per item, the check after the fourth item sees 20
// ms and breaks.
void run_slice(Store& store, std::shared_ptr<Job> job) {
  auto started = Clock::now();
  auto delay = item_delay(store);
  for (;;) {
    std::size_t done = job->record["done"].get<std::size_t>();
    // Cancel is checked before completion, so a cancel set after the last item still ends the job
    // as cancelled.
    if (job->cancel_requested) {
      std::string what = job->work.kind == "import" ? "导入" : "导出";
      return end_job(store, *job, "cancelled",
                     "已暂停" + what + "：已完成 " + std::to_string(done) + " / " +
                         std::to_string(job->work.total) + " 项，已完成的内容保留。");
    }
    if (done >= job->work.total) return end_job(store, *job, "complete", std::nullopt);
    std::string path = job->work.path_of ? job->work.path_of(done) : "";
    try {
      job->work.item(store, done);
    } catch (const std::exception& failure) {
      return end_job(store, *job, "error", std::string(failure.what()));
    }
    // The done count advances only after the item succeeded, so a failed or cancelled job reports
    // the items actually finished.
    job->record["done"] = done + 1;
    show_progress(store, *job, path);
    if (delay.count() > 0 || Clock::now() - started >= kSliceBudget) break;
  }
  store.at("settings.transfer", Clock::now() + delay,
           [job](Store& later) { run_slice(later, job); });
}

}  // namespace

// A missing or non-integer knob means no delay.
std::chrono::milliseconds item_delay(Store& store) {
  json delay = live_knob(store.data_dir(), "itemDelayMs");
  return std::chrono::milliseconds(delay.is_number_integer() ? delay.get<int>() : 0);
}

void start_transfer(Store& store, TransferWork work) {
  auto& jobs = jobs_of(store);
  // Only one transfer may run per store; a second one is refused, not queued.
  if (jobs.running) refuse("另一个导入或导出正在进行，请等它完成后再试。");
  if (store.request_id.is_null()) refuse("资料服务无法开始这个任务。");
  auto job = std::make_shared<Job>();
  job->request_id = store.request_id;
  job->record = {{"id", new_id("job")},    {"kind", work.kind},
                 {"status", "running"},    {"done", 0},
                 {"total", work.total},    {"message", work.message},
                 {"startedAt", iso_now()}, {"finishedAt", nullptr},
                 {"error", nullptr}};
  job->work = std::move(work);
  jobs.all.push_front(job);
  while (jobs.all.size() > kKeptJobs) jobs.all.pop_back();
  jobs.running = job;
  show_progress(store, *job, "");
  store.answer_later = true;
  // The first slice is scheduled rather than run here, so this request returns before any item is
  // handled; end_job later answers it under the saved request id.
  store.at("settings.transfer", Clock::now(), [job](Store& later) { run_slice(later, job); });
}

json transfer_jobs(Store& store) {
  json shown = json::array();
  for (const auto& job : jobs_of(store).all) shown.push_back(job->record);
  return {{"jobs", shown}};
}

void cancel_jobs(Store& store) {
  // Does nothing when no job runs. A running job stops only when its next slice checks the flag,
  // after the item in hand.
  if (auto& running = jobs_of(store).running) running->cancel_requested = true;
}

json brain_jobs(Store& store, const json&) {
  return transfer_jobs(store);
}

}  // namespace memory_standin::settings

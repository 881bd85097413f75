/*
 * Keeps one Store timer per scheduled library, keyed by the library's id, firing at the library's
 * stored backupTask.nextRunAt. Each firing runs the library and then re-arms every library. start
 * first moves overdue or missing run times forward, then arms.
 */
#include "scheduled_runs.h"

#include <chrono>

#include "clock_text.h"
#include "libraries.h"
#include "schedule.h"
#include "sync_run.h"

namespace memory_standin::settings {
namespace {

// How long after start an overdue run is made up.
constexpr auto kCatchUp = std::chrono::minutes(1);

std::string timer_key(const std::string& id) {
  return "settings.schedule." + id;
}

}  // namespace

void arm_schedules(Store& store) {
  for (const auto& library : libraries::all(store)) {
    std::string id = library.value("id", "");
    // Cancelled before the skips below, so a library that became local or manual loses its old
    // timer.
    store.cancel(timer_key(id));
    if (library.value("syncMode", "") == "local") continue;
    if (schedule_kind(library.value("schedule", json())) == "manual") continue;
    const json& next = library["backupTask"].value("nextRunAt", json());
    auto when = next.is_string() ? parse_iso_time(next.get<std::string>()) : std::nullopt;
    if (!when) continue;
    // Clamped at zero, so a time already passed fires at once; the wall-clock gap is moved onto
    // the Store's Clock.
    auto wait = std::max<Clock::duration>(
        *when - std::chrono::system_clock::now(),
        std::chrono::duration_cast<Clock::duration>(std::chrono::seconds(0)));
    store.at(timer_key(id), Clock::now() + wait, [id](Store& later) {
      try {
        // The library may have been deleted before the timer fired.
        if (libraries::find(later, id)) run_library(later, id);
      } catch (const std::exception&) {
        // The library changed under the timer (it became local only): nothing to run.
      }
      // Re-arms all timers even when the run threw.
      arm_schedules(later);
    });
  }
}

void start(Store& store) {
  try {
    if (!libraries::exist(store)) return;
    for (auto library : libraries::all(store)) {
      if (library.value("syncMode", "") == "local") continue;
      if (schedule_kind(library.value("schedule", json())) == "manual") continue;
      const json& next = library["backupTask"].value("nextRunAt", json());
      auto when = next.is_string() ? parse_iso_time(next.get<std::string>()) : std::nullopt;
      if (when && *when > std::chrono::system_clock::now()) continue;
      // A past time becomes a run one minute from now; a missing or unreadable time is computed
      // afresh from the schedule.
      library["backupTask"]["nextRunAt"] =
          when ? json(iso_time(std::chrono::system_clock::now() + kCatchUp)) : next_run_at(library);
      libraries::save(store, library);
    }
    arm_schedules(store);
  } catch (const std::exception&) {
    // A damaged list is left as it is: the pages hear of it with their first request.
  }
}

}  // namespace memory_standin::settings

#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace memory_standin::settings {

using json = nlohmann::json;

// A library's schedule: {kind, time, timeZone, weekday, intervalMinutes, windowStart,
// windowEnd}. Backups use "manual", "daily" and "weekly" (time "HH:MM" in the time zone,
// weekday 1 = Monday … 7 = Sunday); test libraries "manual", "interval" (1 to 1440 minutes) and
// "window" (start and end hour, 0 to 23). Refuses anything else for the library's mode.
json checked_schedule(const json& schedule, bool test_library);

// The schedule's kind ("manual" when it has none).
std::string schedule_kind(const json& schedule);

// The next time the schedule runs, as ISO text, or null for a manual one.
json next_run_at(const json& library);

// The daily backup the service proposes when a library first gets a backup: 22:00 in the
// system's time zone.
json default_backup_schedule();
// The system's time zone name (TZ, else /etc/timezone, else "UTC").
std::string system_time_zone();

}  // namespace memory_standin::settings

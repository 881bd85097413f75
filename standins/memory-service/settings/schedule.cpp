/*
 * Validates library schedules and works out when each next runs. checked_schedule accepts the
 * "manual", "daily" and "weekly" kinds for backups and "manual", "interval" and "window" for test
 * libraries, and fills every field not checked from default_backup_schedule. next_run_at turns a
 * stored schedule into an ISO time: daily, weekly and window times are found by next_local, which
 * steps through local calendar days inside in_time_zone. in_time_zone changes the process's TZ
 * variable for the duration of one call. Time zones are accepted only when known_zone finds them.
 */
#include "schedule.h"

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>

#include "arguments.h"
#include "clock_text.h"
#include "common.h"
#include "json_file.h"

namespace memory_standin::settings {
namespace {

// Runs the body with the process's local time zone set to `zone`, then puts it back. The
// service has one thread, so nothing else reads the zone meanwhile.
template <class Body>
auto in_time_zone(const std::string& zone, Body body) {
  // The old value is copied now because setenv may replace the string getenv pointed to.
  const char* before = std::getenv("TZ");
  std::optional<std::string> kept = before ? std::optional<std::string>(before) : std::nullopt;
  ::setenv("TZ", zone.c_str(), 1);
  ::tzset();
  // The result is taken while the zone is still set; restoring first would turn local times back
  // into the old zone's.
  auto result = body();
  if (kept)
    ::setenv("TZ", kept->c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
  return result;
}

bool known_zone(const std::string& zone) {
  // Empty names, "..", and leading "/" are refused, so the lookup stays inside
  // /usr/share/zoneinfo; "UTC" is accepted even without a file there.
  if (zone.empty() || zone.find("..") != zone.npos || zone.starts_with('/')) return false;
  return zone == "UTC" || std::filesystem::is_regular_file("/usr/share/zoneinfo/" + zone);
}

std::optional<std::pair<int, int>> hour_minute(const std::string& text) {
  int hour = 0, minute = 0;
  char tail = 0;
  // Exactly five characters and exactly two conversions: "7:30" fails the size check, and "07:3x"
  // fails because the %c also reads 'x', giving three conversions.
  if (text.size() != 5 || std::sscanf(text.c_str(), "%2d:%2d%c", &hour, &minute, &tail) != 2)
    return std::nullopt;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59) return std::nullopt;
  return std::pair{hour, minute};
}

// The next local time at hour:minute after now, on a day accepted by `day_ok`
// (tm_wday: 0 = Sunday).
template <class DayOk>
std::string next_local(const std::string& zone, int hour, int minute, DayOk day_ok) {
  return in_time_zone(zone, [&] {
    std::time_t now = std::time(nullptr);
    std::tm today{};
    ::localtime_r(&now, &today);
    // mktime normalises a tm_mday past the month's end (31 January plus one becomes 1 February).
    // Days 0 to 8 always include the wanted weekday after today's time has passed.
    for (int ahead = 0; ahead <= 8; ++ahead) {
      std::tm candidate = today;
      candidate.tm_mday += ahead;
      candidate.tm_hour = hour;
      candidate.tm_min = minute;
      candidate.tm_sec = 0;
      // -1 lets mktime decide whether summer time applies on the candidate date, not on today's.
      candidate.tm_isdst = -1;
      std::time_t when = std::mktime(&candidate);
      // Skips today's time once it has passed, and days the schedule does not run.
      if (when > now && day_ok(candidate.tm_wday))
        return iso_time(std::chrono::system_clock::from_time_t(when));
    }
    // Empty only when no day in the nine tried qualifies.
    return std::string();
  });
}

}  // namespace

std::string schedule_kind(const json& schedule) {
  if (!schedule.is_object()) return "manual";
  // When both "kind" and "mode" are strings, "kind" wins.
  for (const char* key : {"kind", "mode"})
    if (schedule.contains(key) && schedule[key].is_string())
      return schedule[key].get<std::string>();
  return "manual";
}

std::string system_time_zone() {
  // TZ is used only when it names a known zone; otherwise /etc/timezone, then "UTC".
  if (const char* zone = std::getenv("TZ"); zone && known_zone(zone)) return zone;
  if (auto text = read_text("/etc/timezone")) {
    std::string zone = trimmed(*text);
    if (known_zone(zone)) return zone;
  }
  return "UTC";
}

json default_backup_schedule() {
  return {{"kind", "daily"},     {"time", "22:00"},       {"timeZone", system_time_zone()},
          {"weekday", 1},        {"intervalMinutes", 60}, {"windowStart", nullptr},
          {"windowEnd", nullptr}};
}

json checked_schedule(const json& schedule, bool test_library) {
  if (!schedule.is_object()) refuse("自动计划无效。");
  std::string mode = schedule_kind(schedule);
  // Starting from the defaults means fields a kind does not use still get values. For example, an
  // interval schedule is stored with time "22:00".
  json checked = default_backup_schedule();
  checked["kind"] = mode;
  if (mode == "manual") return checked;
  // Which kinds a library may use depends only on test_library; any other pairing falls through to
  // the refusal at the end.
  if (!test_library && (mode == "daily" || mode == "weekly")) {
    std::string time = text_member(schedule, "time", "22:00");
    if (!hour_minute(time)) refuse("备份时间无效，请填写 00:00 到 23:59 之间的时间。");
    std::string zone = text_member(schedule, "timeZone", "");
    if (zone.empty()) zone = system_time_zone();
    if (!known_zone(zone)) refuse("时区无效：" + zone);
    auto weekday = int_member(schedule, "weekday", 1);
    if (weekday < 1 || weekday > 7) refuse("星期无效，请选择星期一到星期日。");
    checked["time"] = time;
    checked["timeZone"] = zone;
    checked["weekday"] = weekday;
    return checked;
  }
  if (test_library && mode == "interval") {
    auto minutes = int_member(schedule, "intervalMinutes", 60);
    if (minutes < 1 || minutes > 1440) refuse("同步间隔应在 1 到 1440 分钟之间。");
    checked["intervalMinutes"] = minutes;
    return checked;
  }
  if (test_library && mode == "window") {
    auto start = int_member(schedule, "windowStart", -1);
    auto end = int_member(schedule, "windowEnd", -1);
    // Start after end is accepted (22 to 6, over midnight); only equal hours are refused.
    if (start < 0 || start > 23 || end < 0 || end > 23 || start == end)
      refuse("同步时间窗无效：请填写 0 到 23 之间、不相同的开始和结束小时。");
    checked["windowStart"] = start;
    checked["windowEnd"] = end;
    return checked;
  }
  // Reached, for example, by "interval" on a backup library or by "daily" on a test library.
  refuse("这个资料库不支持此自动计划：" + mode);
}

json next_run_at(const json& library) {
  const json& schedule = library.contains("schedule") ? library["schedule"] : json();
  if (!schedule.is_object()) return nullptr;
  std::string mode = schedule_kind(schedule);
  std::string zone = schedule.value("timeZone", "");
  // A stored zone that is no longer installed falls back to the system zone instead of failing.
  if (!known_zone(zone)) zone = system_time_zone();
  if (mode == "daily" || mode == "weekly") {
    auto time = hour_minute(schedule.value("time", "22:00"));
    if (!time) return nullptr;
    // Turns weekday 1 = Monday … 7 = Sunday into tm_wday: 7 % 7 = 0 (Sunday), 1 stays 1 (Monday).
    int weekday = schedule.value("weekday", 1) % 7;  // tm_wday: Sunday is 0
    std::string next = next_local(zone, time->first, time->second,
                                  [&](int day) { return mode == "daily" || day == weekday; });
    return next.empty() ? json(nullptr) : json(next);
  }
  if (mode == "interval") {
    auto minutes = std::chrono::minutes(schedule.value("intervalMinutes", 60));
    // Counted from now, not from the previous run.
    return iso_time(std::chrono::system_clock::now() + minutes);
  }
  if (mode == "window" && schedule["windowStart"].is_number_integer()) {
    // The window's next opening: its start hour at minute 0 on any day.
    std::string next =
        next_local(zone, schedule["windowStart"].get<int>(), 0, [](int) { return true; });
    return next.empty() ? json(nullptr) : json(next);
  }
  return nullptr;
}

}  // namespace memory_standin::settings

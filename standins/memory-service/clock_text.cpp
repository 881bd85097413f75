#include "clock_text.h"

#include <cstdio>
#include <ctime>

namespace memory_standin {

std::string iso_time(SystemTime when) {
  using namespace std::chrono;
  auto millis = duration_cast<milliseconds>(when.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(millis / 1000);
  // Integer division truncates toward zero, so a time before the epoch needs one more second taken
  // off. For example, millis -1500 gives -1 here, the remainder -500 lowers it to -2, and the
  // formula below turns -500 into 500, giving 1969-12-31T23:59:58.500Z.
  if (millis % 1000 < 0) --seconds;
  std::tm parts{};
  ::gmtime_r(&seconds, &parts);
  char text[80];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900,
                parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                static_cast<int>(((millis % 1000) + 1000) % 1000));
  return text;
}

std::string compact_time(SystemTime when) {
  std::string text;
  for (char c : iso_time(when))
    if (c != '-' && c != ':' && c != '.') text.push_back(c);
  return text;
}

SystemTime system_time_of(std::filesystem::file_time_type written) {
  return std::chrono::time_point_cast<SystemTime::duration>(
      std::chrono::file_clock::to_sys(written));
}

std::string iso_now() {
  return iso_time(std::chrono::system_clock::now());
}

std::optional<SystemTime> parse_iso_time(std::string_view text) {
  std::tm parts{};
  int millis = 0;
  std::string copy(text);
  int read =
      std::sscanf(copy.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &millis);
  // All seven fields must match, so a time without its milliseconds part gives no value.
  if (read != 7) return std::nullopt;
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  // timegm reads the fields as UTC, which matches the trailing Z; mktime would apply the local
  // zone.
  std::time_t seconds = ::timegm(&parts);
  return std::chrono::system_clock::from_time_t(seconds) + std::chrono::milliseconds(millis);
}

bool is_date_text(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  return true;
}

}  // namespace memory_standin

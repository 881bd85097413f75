#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace memory_standin {

using SystemTime = std::chrono::system_clock::time_point;

// Times travel as ISO 8601 text in UTC with milliseconds: "2025-06-01T08:00:09.200Z".
std::string iso_time(SystemTime when);
// A file's modification time as a system time.
SystemTime system_time_of(std::filesystem::file_time_type written);
std::string iso_now();
std::optional<SystemTime> parse_iso_time(std::string_view text);
// "20250601T080009200Z": a time for file names, in the order of time when sorted as text.
std::string compact_time(SystemTime when);
// "2025-06-01": the date part of a time or of an event date the user typed.
bool is_date_text(std::string_view text);

}  // namespace memory_standin

/*
 * Appends one JSON line per answered request to an optional file, with wall-clock milliseconds;
 * without a file record does nothing.
 */
#include "request_log.h"

#include <chrono>

#include <nlohmann/json.hpp>

namespace quorl::standin {

RequestLog::RequestLog(const std::optional<std::filesystem::path>& file) {
  if (file) out_.emplace(*file, std::ios::app);
}

void RequestLog::record(const std::string& method, const std::string& path, bool bearer,
                        int status) {
  if (!out_) return;
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::system_clock::now().time_since_epoch());
  nlohmann::json line = {{"time_ms", now.count()},
                         {"method", method},
                         {"path", path},
                         {"bearer", bearer},
                         {"status", status}};
  // The lock spans only the write and flush, so concurrent handlers never interleave lines.
  std::lock_guard held(mutex_);
  *out_ << line.dump() << '\n' << std::flush;
}

}  // namespace quorl::standin

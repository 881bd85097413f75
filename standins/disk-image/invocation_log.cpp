/*
 * Finds the invocation log through the environment and appends one JSON record for each run of the
 * tool.
 */
#include "invocation_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/unique_fd.h"

namespace quorl::disk_image {

std::optional<std::filesystem::path> invocation_log_path() {
  const char* path = std::getenv(std::string(kLogVariable).c_str());
  // An unset variable and an empty one both mean no log.
  if (!path || !*path) return std::nullopt;
  return std::filesystem::path(path);
}

void log_invocation(const std::filesystem::path& log, std::span<const std::string_view> words) {
  nlohmann::json argv = nlohmann::json::array();
  for (auto word : words) argv.push_back(std::string(word));
  nlohmann::json line{{"argv", std::move(argv)}, {"pid", ::getpid()}, {"ppid", ::getppid()}};
  // One write of a whole line with O_APPEND, so lines of tools running at once never mix.
  UniqueFd file(::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  // A log that cannot be opened is skipped silently. The text written is compact JSON on one line,
  // and invalid UTF-8 in the arguments is replaced instead of throwing.
  if (!file) return;
  (void)process::write_all(
      file.get(), line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n");
}

}  // namespace quorl::disk_image

/*
 * Appends one JSON line per run to a log file, with argument values after secret-bearing options
 * replaced before anything is written.
 */
#include "run_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/text.h"
#include "support/unique_fd.h"

namespace quorl::standin {

namespace {

bool carries_secret(std::string_view option) {
  return option == "--password" || option == "--link";
}

nlohmann::json masked_arguments(std::span<const std::string> args) {
  auto list = nlohmann::json::array();
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The value after a secret option is masked unless it is "-": {"add", "--password", "x"} is
    // logged as {"add", "--password", "<hidden>"}.
    const bool secret_value = i > 0 && carries_secret(args[i - 1]) && args[i] != "-";
    list.push_back(secret_value ? std::string("<hidden>") : text::lossy_utf8(args[i]));
  }
  return list;
}

}  // namespace

std::string append_run_record(const char* log_path, const RunRecord& record) {
  // An unset or empty log path turns logging off without a warning.
  if (log_path == nullptr || *log_path == '\0') return {};
  nlohmann::json line = {
      {"argv", masked_arguments(record.args)},
      {"stdinBytes", record.stdin_bytes},
      {"workspace", record.workspace == nullptr
                        ? nlohmann::json(nullptr)
                        : nlohmann::json(text::lossy_utf8(record.workspace))},
  };
  // One write of the whole line on an append-only descriptor: lines of concurrent runs
  // never interleave.
  const std::string text = line.dump() + "\n";
  // The mode 0600 applies only when the file is created here.
  UniqueFd fd(::open(log_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return std::string("无法写入运行记录 ") + log_path + "：" + std::strerror(errno);
  // The warning goes back to the caller rather than failing the run.
  if (auto written = process::write_all(fd.get(), text); !written) {
    return std::string("无法写入运行记录 ") + log_path + "：" + written.error();
  }
  return {};
}

}  // namespace quorl::standin

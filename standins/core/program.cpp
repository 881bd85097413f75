/*
 * Runs one command line in a fixed order: read standard input, append a run record, load the
 * control settings and wait out their delay, then play a canned answer, refuse with a configured
 * failure, or find, parse and run the real command against the workspace. Every refusal writes the
 * error mark and message to standard error and answers a non-zero status; a handled command prints
 * its answer and a newline.
 */
#include "program.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "command_table.h"
#include "context.h"
#include "control.h"
#include "run_log.h"
#include "support/process.h"

namespace quorl::standin {

namespace {

constexpr std::string_view kErrorMark = "错误：";

std::string read_standard_input() {
  std::string input;
  // A terminal on standard input is not read, so a run started by hand does not wait for end of
  // input.
  if (::isatty(STDIN_FILENO)) return input;
  char buffer[4096];
  while (true) {
    const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (count > 0) {
      input.append(buffer, static_cast<std::size_t>(count));
    } else if (count == 0 || errno != EINTR) {
      return input;
    }
  }
}

void write_out(int fd, std::string_view text) {
  (void)process::write_all(fd, text);
}

int refuse(std::string_view message, Exit exit = Exit::Refused) {
  write_out(STDERR_FILENO, std::string(kErrorMark) + std::string(message) + "\n");
  return static_cast<int>(exit);
}

int play(const CannedAnswer& answer) {
  write_out(STDOUT_FILENO, answer.stdout_text);
  write_out(STDERR_FILENO, answer.stderr_text);
  // The default disposition is restored first so that raising the signal acts as that signal
  // normally would; if the process survives, the canned exit status is returned.
  if (answer.signal > 0) {
    ::signal(answer.signal, SIG_DFL);
    ::raise(answer.signal);
  }
  return answer.exit_status;
}

std::int64_t seconds_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int run_program(std::span<const std::string> args) {
  const std::string input = read_standard_input();
  const char* workspace_value = std::getenv("QUORL_WORKSPACE");
  const std::string warning =
      append_run_record(std::getenv("QUORL_CORE_LOG"),
                        {.args = args, .stdin_bytes = input.size(), .workspace = workspace_value});
  // A log that cannot be written only warns; the command still runs.
  if (!warning.empty()) write_out(STDERR_FILENO, "警告：" + warning + "\n");

  auto control = load_control(std::getenv("QUORL_CORE_CONTROL"));
  if (!control) return refuse(control.error());
  if (control->delay_ms > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(control->delay_ms));
  }
  // A canned answer with no command answers every command line.
  if (control->canned &&
      (control->canned->command.empty() || matches_command(control->canned->command, args))) {
    return play(*control->canned);
  }
  for (const auto& [command, message] : control->failures) {
    if (matches_command(command, args)) return refuse(message);
  }

  const auto found = find_command(args);
  if (found.command == nullptr) {
    std::string named = args.empty() ? std::string("（空）") : args[0];
    // The message names at most the first two words, so "node frob extra" is reported as "node
    // frob".
    if (args.size() > 1) named += " " + args[1];
    return refuse("未知命令：" + named + "\n" + usage_text(), Exit::Usage);
  }
  // The command's own words are dropped before parsing, so for a two-word command the options
  // start at the third argument.
  auto arguments = parse_arguments(args.subspan(found.word_count), found.command->shape);
  if (!arguments) {
    return refuse(std::string(found.command->words) + "：" + arguments.error(), Exit::Usage);
  }
  auto workspace = workspace_from_environment(workspace_value);
  if (!workspace) return refuse(workspace.error());

  Context context{.workspace = std::move(*workspace),
                  .control = std::move(*control),
                  .input = input,
                  .now = seconds_now()};
  auto answer = found.command->handler(context, *arguments);
  if (!answer) return refuse(answer.error());
  write_out(STDOUT_FILENO, *answer + "\n");
  return static_cast<int>(Exit::Success);
}

}  // namespace quorl::standin

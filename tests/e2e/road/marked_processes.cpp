/*
 * Finds the processes a test started by a marker entry in their environment, reads their command
 * lines, and ends them. Each query rescans /proc, so a process counts only while it still shows
 * there. A process that vanishes mid-scan reads as empty and drops out, with no error. Ending
 * sends SIGTERM, polls the marked set until it empties or the grace runs out, then sends SIGKILL
 * to what remains.
 */
#include "road/marked_processes.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "harness/process_files.h"

namespace quorl::e2e {
namespace {

// Empty once the process has gone, which then holds no mark and is not live.
std::string read_proc_file(pid_t pid, std::string_view name) {
  return read_process_file(pid, name).value_or("");
}

// Running or sleeping, not a zombie waiting for its parent (which counts as ended here).
bool is_live(pid_t pid) {
  const auto stat = read_proc_file(pid, "stat");
  // The last ") " ends the name, which may hold parentheses and blanks: "7 (a) b) S ..." gives
  // state 'S'.
  const auto after_name = stat.rfind(") ");
  return after_name != std::string::npos && after_name + 2 < stat.size() &&
         stat[after_name + 2] != 'Z' && stat[after_name + 2] != 'X';
}

bool environment_holds(pid_t pid, std::string_view entry) {
  const auto environment = read_proc_file(pid, "environ");
  size_t start = 0;
  while (start < environment.size()) {
    auto end = environment.find('\0', start);
    if (end == std::string::npos) end = environment.size();
    // Entries are NUL-separated and compared whole, so "A=1" does not match "A=10".
    if (std::string_view(environment).substr(start, end - start) == entry) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::vector<pid_t> processes_marked_with(std::string_view entry) {
  std::vector<pid_t> found;
  std::error_code error;
  // If /proc cannot be opened, the error code is set and the loop yields nothing, so the result is
  // empty.
  for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
    const auto name = item.path().filename().string();
    // Skips non-numeric entries such as "self".
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    const pid_t pid = std::stoi(name);
    if (pid == getpid()) continue;
    if (environment_holds(pid, entry) && is_live(pid)) found.push_back(pid);
  }
  return found;
}

std::string command_line_of(pid_t pid) {
  auto text = read_proc_file(pid, "cmdline");
  while (!text.empty() && text.back() == '\0') text.pop_back();
  std::replace(text.begin(), text.end(), '\0', ' ');
  return text;
}

void end_marked_processes(std::string_view entry, std::chrono::milliseconds grace) {
  for (pid_t pid : processes_marked_with(entry)) kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  // Each pass rescans, so SIGKILL also reaches marked processes started after the SIGTERM round.
  while (!processes_marked_with(entry).empty() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  for (pid_t pid : processes_marked_with(entry)) kill(pid, SIGKILL);
}

}  // namespace quorl::e2e

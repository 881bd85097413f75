// The disk-image tool of this platform: creates, attaches, reports and detaches encrypted
// volumes (gocryptfs on FUSE) through the four command lines the client uses.
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "command_line.h"
#include "invocation_log.h"
#include "knobs.h"
#include "verbs.h"

namespace {

namespace fs = std::filesystem;
using namespace quorl::disk_image;

// Next to the invocation log when there is one, else in the user's state folder.
fs::path helper_log_path(const std::optional<fs::path>& invocation_log) {
  if (invocation_log) return invocation_log->string() + ".gocryptfs";
  fs::path state;
  if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && *xdg) {
    state = xdg;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    state = fs::path(home) / ".local" / "state";
  } else {
    return "/dev/null";
  }
  fs::path folder = state / "quorl";
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return "/dev/null";
  ::chmod(folder.c_str(), 0700);
  return folder / "disk-image.log";
}

// Waits while `verb` has a gate in `gates` and the gate file does not exist yet.
void wait_at_gate(const Gates& gates, std::string_view verb) {
  auto gate = gates.find(verb);
  if (gate == gates.end()) return;
  while (!fs::exists(gate->second)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int fail_with(std::string_view message) {
  std::cerr << "disk-image: " << message << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string_view> words(argv + 1, argv + argc);
  auto log = invocation_log_path();
  if (log) log_invocation(*log, words);

  auto command = parse_command_line(words);
  if (!command) {
    std::cerr << kUsage;
    return 2;
  }
  auto knobs = load_knobs();
  if (!knobs) return fail_with(knobs.error());

  auto verb = verb_of(*command);
  if (auto delay = knobs->delays.find(verb); delay != knobs->delays.end())
    std::this_thread::sleep_for(delay->second);
  wait_at_gate(knobs->gates, verb);
  if (knobs->failing_verbs.contains(verb))
    return fail_with(std::string(verb) + " refused by the control file");

  VerbContext context{.knobs = std::move(*knobs), .output = {.log_file = helper_log_path(log)}};
  auto done = run_command(*command, context);
  if (!done) return fail_with(done.error());
  wait_at_gate(context.knobs.gates_after, verb);
  return 0;
}

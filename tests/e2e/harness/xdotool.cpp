/*
 * Runs xdotool as a child process to find the client's window by its exact title, focus it and
 * press keys into it.
 */
#include "harness/xdotool.h"

#include "support/process.h"

namespace quorl::e2e {

Result<std::string> xdotool(const std::vector<std::string>& args) {
  auto child = process::spawn({.program = "xdotool", .args = args});
  if (!child) return fail("xdotool: " + child.error());
  auto output = process::communicate(*child, std::nullopt);
  if (!output) return fail("xdotool: " + output.error());
  if (!process::exited_successfully(output->wait_status))
    return fail("xdotool failed: " + output->stderr_text);
  return output->stdout_text;
}

Result<std::string> client_window() {
  // The anchored pattern matches only a visible window titled exactly "Quorl"; xdotool prints one
  // id per line.
  auto window = xdotool({"search", "--onlyvisible", "--name", "^Quorl$"});
  if (!window || window->empty())
    return fail("no client window: " + (window ? "" : window.error()));
  // Keeps the first id; with no newline, npos keeps the whole output.
  return window->substr(0, window->find('\n'));
}

Status press_keys_in_client(const std::vector<std::string>& keys) {
  const std::string id = QUORL_TRY(client_window());
  // --sync waits until the focus has moved, so no key lands in another window.
  QUORL_TRY(xdotool({"windowfocus", "--sync", id}));
  std::vector<std::string> args{"key", "--delay", "80"};
  args.insert(args.end(), keys.begin(), keys.end());
  QUORL_TRY(xdotool(args));
  return {};
}

}  // namespace quorl::e2e

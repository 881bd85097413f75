#include "road/account_service_standin.h"

#include <signal.h>

#include <fstream>
#include <thread>

#include "harness/webdriver.h"

namespace quorl::e2e {
namespace {

// The stand-in's first output line is its port; its failures go to the same file.
Result<int> wait_for_port_line(process::Child& child, const std::filesystem::path& output,
                               std::chrono::milliseconds limit) {
  // Polls the file about every 20 ms until `limit` runs out.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto text = read_file(output);
    if (const auto end = text.find('\n'); end != std::string::npos) {
      const auto line = text.substr(0, end);
      // Only an all-digit first line counts as a port: "8443" gives 8443. Any other complete first
      // line, such as an error message, ends the wait at once as a failure.
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos)
        return std::stoi(line);
      return fail("the account-service stand-in did not start: " + text);
    }
    // Checked only after the file has been read, so a child that wrote its port and then ended
    // still counts as started.
    auto ended = child.try_wait();
    if (!ended) return std::unexpected(ended.error());
    if (*ended) return fail("the account-service stand-in ended at start: " + read_file(output));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return fail("the account-service stand-in reported no port in time");
}

}  // namespace

Result<std::unique_ptr<AccountServiceStandin>> AccountServiceStandin::start(
    const AccountServiceOptions& options) {
  // The first line of the file must be this start's.
  std::ofstream(options.output, std::ios::trunc).flush();
  std::vector<std::string> args{"--exit-with-parent", "--log", options.request_log.string(),
                                "--data", options.data_file.string()};
  if (options.port != 0) args.insert(args.end(), {"--port", std::to_string(options.port)});
  if (!options.control.empty()) args.insert(args.end(), {"--control", options.control.string()});
  auto child = process::spawn(
      {.program = options.program, .args = std::move(args), .output_file = options.output});
  if (!child) return fail("account-service stand-in: " + child.error());
  auto port = wait_for_port_line(*child, options.output, options.start_limit);
  if (!port) {
    kill(child->pid(), SIGKILL);
    (void)child->wait();
    return std::unexpected(port.error());
  }
  return std::unique_ptr<AccountServiceStandin>(
      new AccountServiceStandin(std::move(*child), *port));
}

AccountServiceStandin::~AccountServiceStandin() {
  // A pid of 0 or below is never passed to kill, because kill sends 0 to the caller's process
  // group and -1 to every process it may signal.
  if (child_.pid() <= 0) return;
  kill(child_.pid(), SIGTERM);
  (void)child_.wait();
}

}  // namespace quorl::e2e

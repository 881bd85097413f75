// The browser's part of sign-in, for tests: run as the client's browser opener with the
// authorisation address, it exits at once and, in a detached child, follows the authorisation
// page, signs in with a test account and calls the loopback address it is sent back to.
//
//   quorl-browser [--mode=M] [--then-good] [--log=FILE] [--email=E] [--password=P]
//                 [--piece-delay-ms=N] [--ca=PEM] [--] URL
//
// Modes (also from QUORL_BROWSER_MODE): normal, wrong-host, wrong-state, extra-key, http10,
// slow-head (the head in three pieces, --piece-delay-ms apart), nothing (opens nothing).
// --then-good follows a bad return with a correct one. Each return and the reply it got is one
// JSON line in --log (or QUORL_BROWSER_LOG); never the password, and the code only as sent.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "browser_config.h"
#include "callback_call.h"
#include "sign_in_page.h"

namespace {

using quorl::standin::browser::Options;

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  if (const char* mode = std::getenv("QUORL_BROWSER_MODE")) options.mode = mode;
  if (const char* log = std::getenv("QUORL_BROWSER_LOG")) options.log = log;
  options.ca = std::string(quorl::standin::browser::config::kCaFile);
  auto value_of = [](std::string_view arg, std::string_view flag) -> std::optional<std::string> {
    if (!arg.starts_with(flag)) return std::nullopt;
    return std::string(arg.substr(flag.size()));
  };
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == "--") {
      if (i + 1 < argc) options.url = argv[i + 1];
      break;
    }
    if (auto v = value_of(arg, "--mode=")) {
      options.mode = *v;
    } else if (arg == "--then-good") {
      options.then_good = true;
    } else if (auto v = value_of(arg, "--log=")) {
      options.log = *v;
    } else if (auto v = value_of(arg, "--email=")) {
      options.email = *v;
    } else if (auto v = value_of(arg, "--password=")) {
      options.password = *v;
    } else if (auto v = value_of(arg, "--piece-delay-ms=")) {
      options.piece_delay_ms = std::stoi(*v);
    } else if (auto v = value_of(arg, "--ca=")) {
      options.ca = *v;
    } else if (arg.starts_with("--")) {
      return std::nullopt;
    } else {
      options.url = std::string(arg);
    }
  }
  if (options.url.empty()) return std::nullopt;
  return options;
}

void log_line(const Options& options, const nlohmann::json& line) {
  if (options.log.empty()) return;
  std::ofstream(options.log, std::ios::app) << line.dump() << '\n';
}

void play(const Options& options) {
  if (options.mode == "nothing") {
    log_line(options, {{"mode", options.mode}, {"event", "ignored"}});
    return;
  }
  auto redirect = quorl::standin::browser::follow_sign_in_page(options);
  if (!redirect) {
    log_line(options, {{"mode", options.mode}, {"event", "error"}, {"error", redirect.error()}});
    return;
  }
  auto reply = quorl::standin::browser::call_back(*redirect, options.mode, options);
  log_line(options, {{"mode", options.mode}, {"event", "callback"}, {"reply", reply}});
  if (options.mode != "normal" && options.then_good) {
    auto good = quorl::standin::browser::call_back(*redirect, "normal", options);
    log_line(options, {{"mode", "normal"}, {"event", "callback"}, {"reply", good}});
  }
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse(argc, argv);
  if (!options) return 2;
  // Like a system opener: hand the page over and return; the work goes on detached.
  pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    setsid();
    pid_t worker = fork();
    if (worker == 0) {
      play(*options);
      _exit(0);
    }
    _exit(worker < 0 ? 1 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "harness/samples.h"
#include "support/process.h"
#include "support/result.h"

namespace quorl::bench {

// One WebKitWebDriver on a loopback port; each program it is asked to start is a session of
// its own, one at a time.
//
// WebKitWebDriver waits for the program of a new session to reach it with no limit, even when
// that program has ended; on a loaded machine (builds and other browsers beside the run) one now
// and then never does. A benchmark must still measure there, so each try at a session has a
// limit, ends early when its program has gone, and is followed by a try with a fresh driver.
class BenchDriver {
 public:
  using json = nlohmann::json;

  // How long one try at a new session may take before it is given up; started beside builds
  // and other browsers, MiniBrowser comes up in a few seconds.
  static constexpr std::chrono::seconds kSessionStartLimit{60};

  // Starts the driver with `env` (the programs it starts inherit it), its output to `log`.
  [[nodiscard]] static Result<std::unique_ptr<BenchDriver>> start(
      const std::vector<std::string>& env, const std::filesystem::path& log,
      std::chrono::seconds session_start_limit = kSessionStartLimit);
  ~BenchDriver();
  BenchDriver(const BenchDriver&) = delete;
  BenchDriver& operator=(const BenchDriver&) = delete;

  pid_t pid() const { return child_.pid(); }

  // A new session that starts `binary` with `args`; answers the wall-clock moment the session
  // that started was asked for (a start timed from there leaves out the tries that failed).
  // Every try's failure and the end of the driver's log are in the answer when none started.
  [[nodiscard]] Result<std::chrono::system_clock::time_point> open(
      const std::string& binary, const std::vector<std::string>& args);
  [[nodiscard]] Status navigate(const std::string& address);
  // Sets the outer size of the session's window.
  [[nodiscard]] Status resize(int width, int height);
  // Resizes the window until its page is `width` by `height` CSS pixels, so that two browsers
  // lay out and paint the same area.
  [[nodiscard]] Status match_viewport(int width, int height);
  // Runs a function body in the session's page; `args` are its arguments.
  [[nodiscard]] Result<json> execute(std::string_view script, json args = json::array());
  // Ends the session and waits until everything it started is gone; what is left after a
  // limit is ended by its id.
  void close();

 private:
  BenchDriver(std::vector<std::string> env, std::filesystem::path log,
              std::chrono::seconds session_start_limit)
      : env_(std::move(env)), log_(std::move(log)), session_start_limit_(session_start_limit) {}
  // Starts WebKitWebDriver on a free port and waits until it answers.
  [[nodiscard]] Status launch();
  // Ends the driver and whatever it started.
  void stop();
  [[nodiscard]] Status new_session(const json& capabilities);
  [[nodiscard]] Result<json> command(std::string_view method, std::string_view path,
                                     const json& body, std::chrono::seconds limit);
  [[nodiscard]] Result<json> command(std::string_view method, std::string_view path,
                                     const json& body = nullptr);

  std::vector<std::string> env_;
  std::filesystem::path log_;
  std::chrono::seconds session_start_limit_;
  process::Child child_;
  int port_ = 0;
  std::string session_;
};

// Runs a function body with arguments in a driven page: a BenchDriver session's, or the
// end-to-end harness's session of the client.
using PageScript =
    std::function<Result<nlohmann::json>(std::string_view script, const nlohmann::json& args)>;

// Asks `probe` (a function body) again and again, about every millisecond, until it answers an
// object, and answers that object. An error (a page going away under the question) is asked
// again. Fails with the last answer once `deadline` has passed.
[[nodiscard]] Result<nlohmann::json> poll_page(const PageScript& page, std::string_view probe,
                                               const nlohmann::json& args,
                                               Clock::time_point deadline);

}  // namespace quorl::bench

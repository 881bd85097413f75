#pragma once

#include <sys/types.h>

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
class BenchDriver {
 public:
  using json = nlohmann::json;

  // Starts the driver with `env` (the programs it starts inherit it), its output to `log`.
  [[nodiscard]] static Result<std::unique_ptr<BenchDriver>> start(
      const std::vector<std::string>& env, const std::filesystem::path& log);
  ~BenchDriver();
  BenchDriver(const BenchDriver&) = delete;
  BenchDriver& operator=(const BenchDriver&) = delete;

  pid_t pid() const { return child_.pid(); }

  // A new session that starts `binary` with `args`.
  [[nodiscard]] Status open(const std::string& binary, const std::vector<std::string>& args);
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
  BenchDriver(process::Child child, int port) : child_(std::move(child)), port_(port) {}
  std::string url(std::string_view path) const;
  Result<json> command(std::string_view method, std::string_view path, const json& body = nullptr);

  process::Child child_;
  int port_;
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

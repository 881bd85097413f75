#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/process.h"
#include "support/result.h"

namespace quorl::e2e {

using json = nlohmann::json;

// How long a test waits for what the client, the web engine or a stand-in does in its own time.
// Sized for a loaded machine (other engines and suites running beside it): it only matters when
// a test is about to fail anyway, and every wait ends as soon as its condition holds.
inline constexpr std::chrono::seconds kWaitLimit{90};

// How the client under test is started by the driver.
struct ClientLaunch {
  std::filesystem::path binary;
  std::vector<std::string> args;           // after the program name and "--automation"
  std::map<std::string, std::string> env;  // added to this process's environment
  std::filesystem::path driver_log;        // the driver's (and the client's) output
};

// A WebKitWebDriver on a loopback port with one session driving the client's main web view.
class WebDriver {
 public:
  // Starts the driver and its session, and waits for the session's page to load with the page
  // API. A start that fails for reasons outside the client (a port taken meanwhile, a driver or
  // session start that a loaded machine let time out, a session lost before its page loaded) is
  // tried again with a fresh driver; every attempt's failure is in the answer.
  [[nodiscard]] static Result<std::unique_ptr<WebDriver>> start(const ClientLaunch& launch);
  ~WebDriver();
  WebDriver(const WebDriver&) = delete;
  WebDriver& operator=(const WebDriver&) = delete;

  // Runs a function body in the page; `args` are its arguments.
  [[nodiscard]] Result<json> execute(std::string_view script, json args = json::array());
  // As execute, with the callback as the last argument.
  [[nodiscard]] Result<json> execute_async(std::string_view script, json args = json::array());
  [[nodiscard]] Result<std::string> current_url();
  // Waits until `script` answers true; fails with its last answer when `limit` passes.
  [[nodiscard]] Status wait_until(std::string_view script,
                                  std::chrono::milliseconds limit = kWaitLimit);
  // Ends the session: the driver closes the client's browsing context.
  [[nodiscard]] Status end_session();

  // The first element that matches a CSS selector, acted on as a user would: clicked, or
  // focused and typed into (an input's own limits, such as its maximum length, apply), or
  // emptied. An element that is hidden or disabled is refused. (See webdriver.cpp for why the
  // page carries this out rather than the driver's input commands.)
  [[nodiscard]] Status click(std::string_view css);
  [[nodiscard]] Status type(std::string_view css, std::string_view text);
  [[nodiscard]] Status clear(std::string_view css);
  // What the window's page shows, as the bytes of a PNG picture.
  [[nodiscard]] Result<std::string> screenshot();
  // Resizes the client's window, as a person dragging its corner would; the page lays itself
  // out anew in its own time (wait for its view's size).
  [[nodiscard]] Status set_window_size(int width, int height);

 private:
  WebDriver(process::Child driver, int port) : driver_(std::move(driver)), port_(port) {}
  [[nodiscard]] static Result<std::unique_ptr<WebDriver>> start_once(const ClientLaunch& launch);
  [[nodiscard]] Result<json> command(std::string_view method, std::string_view path,
                                     const json& body = nullptr);
  [[nodiscard]] Status act_as_user(std::string_view css, std::string_view action,
                                   std::string_view text);
  // Ends the driver, and the client it started once `grace` has passed.
  void stop_driver(std::chrono::milliseconds grace);

  process::Child driver_;
  int port_;
  std::string session_;
  bool session_created_ = false;
};

// The environment of one test run: private folders for the client's data, its event log.
class ClientSandbox {
 public:
  ClientSandbox();
  ~ClientSandbox();
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path event_log() const { return root_ / "events.log"; }
  std::filesystem::path driver_log() const { return root_ / "driver.log"; }
  std::map<std::string, std::string> env() const;
  // The client's event log, one JSON object per line.
  std::vector<json> events() const;

 private:
  std::filesystem::path root_;
};

// Starts `binary` directly (not through the driver), its output discarded.
[[nodiscard]] Result<process::Child> start_program(const std::filesystem::path& binary,
                                                   const std::vector<std::string>& args,
                                                   const std::map<std::string, std::string>& env);

// Waits at most `limit` for `child` to end, killing it if it does not. Answers its exit status;
// an end by a signal is a failure.
[[nodiscard]] Result<int> wait_to_end(process::Child& child, std::chrono::milliseconds limit);

// start_program, then wait_to_end.
[[nodiscard]] Result<int> run_to_end(const std::filesystem::path& binary,
                                     const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env,
                                     std::chrono::milliseconds limit);

std::string read_file(const std::filesystem::path& path);

}  // namespace quorl::e2e

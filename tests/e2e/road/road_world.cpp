#include "road/road_world.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "harness/page_calls.h"
#include "road/marked_processes.h"
#include "road/mount_table.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr std::string_view kMarkerVariable = "QUORL_E2E_ROAD_SANDBOX";

int origin_port(std::string_view origin) {
  return std::stoi(std::string(origin.substr(origin.rfind(':') + 1)));
}

void write_text(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The stand-in answers "appLockState" with its state; this scenario has it announce the state as
// a "lock" event first, as a service does when a client asks for the state at unlock.
json memory_scenario() {
  const json event = {{"event", "lock"}, {"payload", memory_lock_state()}};
  const std::string reply = R"({"id":{id},"result":)" + memory_lock_state().dump() + "}";
  return {{"methods", {{"appLockState", {{"lines", {event.dump(), reply}}}}}}};
}

}  // namespace

json memory_lock_state() {
  return {{"enabled", false}, {"idleMinutes", 0}, {"locked", false}, {"retryAfter", nullptr}};
}

RoadWorld::RoadWorld(Programs programs) : programs_(std::move(programs)) {}

RoadWorld::~RoadWorld() {
  end_everything_but_the_account_service();
  account_.reset();
}

Status RoadWorld::start() {
  if (root().empty()) return fail("no private folder for the world");
  fs::create_directories(home());
  fs::create_directories(opener_dir());
  write_opener();
  set_browser_mode("normal");
  write_control_host(std::nullopt);
  write_text(memory_scenario_file(), memory_scenario().dump());
  // The origin's port is fixed by the build, and the system may have lent it to some other
  // program for a moment: a few attempts ride that out.
  Result<std::unique_ptr<AccountServiceStandin>> started = fail("not started");
  for (int attempt = 0; attempt < 5 && !started; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(500ms);
    started = AccountServiceStandin::start({.program = programs_.account_service,
                                            .port = origin_port(programs_.account_origin),
                                            .request_log = account_log(),
                                            .data_file = accounts_file(),
                                            .output = root() / "account.out",
                                            .control = account_faults_file()});
  }
  if (!started) return fail(started.error());
  account_ = std::move(*started);
  return {};
}

Status RoadWorld::open_client() {
  auto driver = WebDriver::start(
      {.binary = programs_.client, .env = client_env(), .driver_log = sandbox_.driver_log()});
  if (!driver) return fail(driver.error());
  driver_ = std::move(*driver);
  auto ready = wait_for_page_api(*driver_);
  if (!ready) return fail(ready.error() + "\n" + read_file(sandbox_.driver_log()));
  return {};
}

Status RoadWorld::close_client() {
  end_everything_but_the_account_service();
  if (client_pid()) return fail("the client still runs");
  return {};
}

Result<fs::path> RoadWorld::sign_in_and_open(std::string_view password) {
  WebDriver& page = driver();
  if (auto shown = page.wait_until("return !document.getElementById('login').hidden && "
                                   "!document.getElementById('login').disabled;");
      !shown)
    return fail("no sign-in button: " + shown.error());
  if (auto clicked = page.click("#login"); !clicked) return std::unexpected(clicked.error());
  if (auto signed_in = page.wait_until("return !document.getElementById('unlock').hidden && "
                                       "!document.getElementById('bind').disabled;");
      !signed_in)
    return fail("sign-in: " + signed_in.error() + logs());
  if (auto typed = page.type("#password", password); !typed) return std::unexpected(typed.error());
  if (auto clicked = page.click("#bind"); !clicked) return std::unexpected(clicked.error());
  if (auto moved = page.wait_until("return location.pathname.endsWith('index.html');"); !moved)
    return fail("the workspace did not open: " + moved.error() + logs());
  const auto mounted = mounts_under(volumes());
  if (mounted.size() != 1) return fail("no workspace volume after opening");
  write_control_host(mounted.front().point / "Workspace");
  return mounted.front().point;
}

void RoadWorld::end_everything_but_the_account_service() {
  // Ending the session closes the client's window, and the client ends through its exit event.
  // Whatever of this world still runs after that is ended, and whatever is still mounted under
  // its folder is detached.
  driver_.reset();
  (void)eventually([&] { return mounts_under(root()).empty() || !client_pid(); }, 30s);
  end_marked_processes(marker(), 15s);
  for (const auto& mount : mounts_under(root())) (void)force_unmount(mount.point);
}

std::string RoadWorld::marker() const {
  return std::string(kMarkerVariable) + "=" + root().string();
}

std::map<std::string, std::string> RoadWorld::client_env() const {
  auto env = sandbox_.env();
  const char* path = std::getenv("PATH");
  env["PATH"] = opener_dir().string() + ":" + (path ? path : "/usr/bin:/bin");
  env["HOME"] = home().string();
  // The person on the road uses a Chinese system: the pages' "system" language is Chinese.
  env["LANGUAGE"] = "zh_CN:en_US";
  env["QUORL_CONTROL_HOST"] = control_host_file().string();
  env["QUORL_MEMORY_STANDIN_CONTROL"] = memory_scenario_file().string();
  env["QUORL_BROWSER_LOG"] = browser_log().string();
  env[std::string(kMarkerVariable)] = root().string();
  return env;
}

// The build's browser opener is "xdg-open" found on the search path: here it is the stand-in
// browser, which signs in with the stand-in's test account and calls the loopback address, in
// the mode the world's mode file names at that moment.
void RoadWorld::write_opener() const {
  const auto opener = opener_dir() / "xdg-open";
  write_text(opener, "#!/bin/sh\nQUORL_BROWSER_MODE=$(cat '" + browser_mode_file().string() +
                         "' 2>/dev/null || echo normal) exec '" + programs_.browser.string() +
                         "' \"$@\"\n");
  fs::permissions(opener, fs::perms::owner_all);
}

void RoadWorld::set_browser_mode(std::string_view mode) const {
  write_text(browser_mode_file(), mode);
}

void RoadWorld::set_account_faults(const json& faults) const {
  write_text(account_faults_file(), faults.dump());
}

void RoadWorld::write_control_host(const std::optional<fs::path>& workspace) const {
  json settings = {{"log", control_log().string()}};
  if (workspace) settings["workspacePath"] = workspace->string();
  write_text(control_host_file(), settings.dump());
}

std::optional<pid_t> RoadWorld::client_pid() const {
  for (pid_t pid : processes_marked_with(marker())) {
    std::error_code error;
    if (fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error) == programs_.client)
      return pid;
  }
  return std::nullopt;
}

std::string RoadWorld::workspace_parties() const {
  std::string running;
  for (pid_t pid : processes_marked_with(marker())) {
    const auto command = command_line_of(pid);
    for (const char* party : {"Recallory", "gocryptfs", "detach -quiet"})
      if (command.find(party) != std::string::npos) running += command + "\n";
  }
  return running;
}

std::string RoadWorld::account_requests() const {
  std::string lines;
  std::istringstream log(read_file(account_log()));
  for (std::string line; std::getline(log, line);) {
    auto entry = json::parse(line, nullptr, false);
    if (entry.is_discarded()) continue;
    lines += entry.value("method", "") + " " + entry.value("path", "") + " " +
             std::to_string(entry.value("status", 0)) + "\n";
  }
  return lines;
}

std::string RoadWorld::logs() const {
  return "\n--- account service\n" + read_file(account_log()) + "--- browser\n" +
         read_file(browser_log()) + "--- control host\n" + read_file(control_log()) +
         "--- driver and client\n" + read_file(sandbox_.driver_log());
}

}  // namespace quorl::e2e

/*
 * Starts WebKitWebDriver on a free loopback port, opens a WebDriver session whose browser is the
 * client binary, and wraps the protocol's HTTP commands. start retries start_once, which spawns
 * the driver, polls its /status, creates the session and waits for the page API. Every later call
 * goes through command, which turns the JSON reply into a value or an error. The destructor
 * deletes the session, then ends the driver and the processes it started. ClientSandbox gives a
 * client a temporary directory for its XDG folders and event log, and start_program, wait_to_end
 * and run_to_end run programs without WebDriver.
 */
#include "webdriver.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "http.h"
#include "support/base64.h"

namespace quorl::e2e {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr const char* kDriver = "/usr/bin/WebKitWebDriver";

std::vector<std::string> environment_for(const std::map<std::string, std::string>& extra) {
  return process::environment_with(extra);
}

// Polls /status every 50 ms until it answers 200. It fails at once if try_wait shows the driver
// has exited, or after kWaitLimit; an error from try_wait is not treated as an end.
Status wait_for_driver(int port, process::Child& driver) {
  const auto deadline = Clock::now() + kWaitLimit;
  const auto url = "http://127.0.0.1:" + std::to_string(port) + "/status";
  while (Clock::now() < deadline) {
    if (auto ended = driver.try_wait(); ended && *ended) return fail("WebKitWebDriver ended early");
    auto reply = http_request("GET", url, "");
    if (reply && reply->status == 200) return {};
    std::this_thread::sleep_for(50ms);
  }
  return fail("WebKitWebDriver did not answer on port " + std::to_string(port));
}

// The processes whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  // If /proc cannot be opened, error is set and the loop runs zero times, which answers no
  // children.
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto name = entry.path().filename().string();
    // Skips entries that are not processes, such as self, whose names are not all digits.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    std::getline(stat, line);
    // "pid (name) state ppid ...": the name may hold blanks, so read after its last ")".
    auto close = line.rfind(')');
    // A process that ended before its stat was read leaves the line empty with no ")", so it is
    // skipped.
    if (close == std::string::npos) continue;
    // For "42 (my app) S 7 ...", rest is " S 7 ...", which gives state 'S' and ppid 7.
    std::istringstream rest(line.substr(close + 1));
    char state = 0;
    pid_t ppid = 0;
    if (rest >> state >> ppid && ppid == parent) children.push_back(std::stoi(name));
  }
  return children;
}

}  // namespace

// A missing or unreadable file answers an empty string rather than an error.
std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

Result<std::unique_ptr<WebDriver>> WebDriver::start(const ClientLaunch& launch) {
  constexpr int kAttempts = 3;
  std::string failures;
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    auto started = start_once(launch);
    if (started) return started;
    // Each attempt uses a new port and a new driver process. Every failure is collected, and after
    // the last one the driver log is appended, so the report shows what the driver wrote.
    failures += "attempt " + std::to_string(attempt) + ": " + started.error() + "\n";
  }
  return fail(failures + read_file(launch.driver_log));
}

Result<std::unique_ptr<WebDriver>> WebDriver::start_once(const ClientLaunch& launch) {
  auto port = free_loopback_port();
  if (!port) return std::unexpected(port.error());
  auto driver = process::spawn({.program = kDriver,
                                .args = {"--host=127.0.0.1", "--port=" + std::to_string(*port)},
                                .env = environment_for(launch.env),
                                .output_file = launch.driver_log});
  if (!driver) return std::unexpected(driver.error());
  // Destroyed on failure, which ends the driver and whatever it started.
  std::unique_ptr<WebDriver> session(new WebDriver(std::move(*driver), *port));
  QUORL_TRY(wait_for_driver(*port, session->driver_));
  // The driver passes the arguments as given: the client learns it is driven from this flag.
  std::vector<std::string> args{"--automation"};
  args.insert(args.end(), launch.args.begin(), launch.args.end());
  json options{{"binary", launch.binary.string()}, {"args", args}};
  // The script and page-load timeouts are set to kWaitLimit in milliseconds, matching the
  // harness's own waits.
  const auto limit_ms = std::chrono::duration_cast<std::chrono::milliseconds>(kWaitLimit).count();
  json capabilities{{"webkitgtk:browserOptions", options},
                    {"timeouts", {{"script", limit_ms}, {"pageLoad", limit_ms}}}};
  auto created =
      session->command("POST", "/session", {{"capabilities", {{"alwaysMatch", capabilities}}}});
  if (!created) return fail("new session: " + created.error());
  session->session_ = created->value("sessionId", std::string());
  if (session->session_.empty()) return fail("new session: no session id in " + created->dump());
  // A session counts as started once its page has loaded with the page API: a loaded machine
  // can lose the driver's connection to the web engine in between.
  auto ready = session->wait_until(
      "return document.readyState === 'complete' && typeof window.__QUORL__ === 'object';");
  if (!ready) return fail("new session: " + ready.error());
  // This is set only after the page is ready. A session that never got there is not deleted by the
  // destructor, and its driver is stopped with no grace.
  session->session_created_ = true;
  return session;
}

WebDriver::~WebDriver() {
  // The driver's children get the full kWaitLimit to exit only when the session was deleted
  // successfully; otherwise they are killed at once.
  const bool window_closed = session_created_ && end_session().has_value();
  stop_driver(window_closed ? kWaitLimit : std::chrono::milliseconds::zero());
}

void WebDriver::stop_driver(std::chrono::milliseconds grace) {
  if (driver_.pid() <= 0) return;
  // A client whose window the session closed ends through its exit event, which may take a
  // while on a loaded machine. One still running would take the next launch's place as the
  // running instance, so what outlives the grace (or a session that never started) is ended.
  const auto deadline = Clock::now() + grace;
  // Polls every 50 ms while the driver still has child processes, up to the grace; with zero grace
  // the loop body never runs.
  while (!children_of(driver_.pid()).empty() && Clock::now() < deadline)
    std::this_thread::sleep_for(50ms);
  // Only direct children of the driver are killed. The driver itself then gets SIGTERM and is
  // waited for.
  for (pid_t child : children_of(driver_.pid())) kill(child, SIGKILL);
  kill(driver_.pid(), SIGTERM);
  (void)driver_.wait();
}

// A null body sends no body text. Every reply must be a JSON object with a value member. On a
// non-200 status, the value's error and message become the failure text, for example "invalid
// session id: ...", which is the prefix wait_until checks.
Result<json> WebDriver::command(std::string_view method, std::string_view path, const json& body) {
  auto url = "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  auto reply = http_request(method, url, body.is_null() ? std::string() : body.dump());
  if (!reply) return std::unexpected(reply.error());
  // With exceptions turned off, malformed text gives a discarded value instead of throwing.
  auto parsed = json::parse(reply->body, nullptr, false);
  if (parsed.is_discarded() || !parsed.is_object() || !parsed.contains("value"))
    return fail("unreadable driver reply " + std::to_string(reply->status) + ": " + reply->body);
  auto value = parsed["value"];
  if (reply->status != 200)
    return fail(value.is_object() ? value.value("error", std::string()) + ": " +
                                        value.value("message", std::string())
                                  : reply->body);
  return value;
}

// The synchronous script's return value becomes the command's value. In execute_async, the script
// must call the callback passed as its last argument, and the value given to that callback is
// answered.
Result<json> WebDriver::execute(std::string_view script, json args) {
  return command("POST", "/session/" + session_ + "/execute/sync",
                 {{"script", std::string(script)}, {"args", std::move(args)}});
}

Result<json> WebDriver::execute_async(std::string_view script, json args) {
  return command("POST", "/session/" + session_ + "/execute/async",
                 {{"script", std::string(script)}, {"args", std::move(args)}});
}

Result<std::string> WebDriver::current_url() {
  auto url = command("GET", "/session/" + session_ + "/url");
  if (!url) return std::unexpected(url.error());
  if (!url->is_string()) return fail("url is not text: " + url->dump());
  return url->get<std::string>();
}

// Runs the script every 50 ms. Only an answer equal to JSON true ends the wait, so a truthy 1
// keeps it polling. Errors are kept as the last answer and reported at the deadline, except
// "invalid session id", which fails at once.
Status WebDriver::wait_until(std::string_view script, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  json last;
  while (Clock::now() < deadline) {
    auto answer = execute(script);
    if (answer && *answer == json(true)) return {};
    // A session the driver has given up answers nothing any more.
    if (!answer && answer.error().starts_with("invalid session id"))
      return fail("the session ended: " + answer.error());
    last = answer ? *answer : json(answer.error());
    std::this_thread::sleep_for(50ms);
  }
  return fail("still not true: " + std::string(script) + " (last answer " + last.dump() + ")");
}

namespace {

// Debian's WebKitWebDriver comes from the GTK 3 build of WebKit, and the GTK 4 library the client
// uses is built without WebDriver input: the protocol's element click, element send keys and
// input actions all answer "unsupported operation" there. Until that library carries WebDriver
// input, the page does what the input would: a click on an element a user could click (shown,
// enabled) with its activation behaviour (a submit button submits its form, with the form's own
// checks), and text through the editor's insert command, so an input's own limits such as its
// maximum length apply as to typing.
constexpr std::string_view kAsUser = R"(
  const [css, action, text] = arguments;
  const element = document.querySelector(css);
  if (!element) return 'no element matches ' + css;
  if (!element.checkVisibility() || element.disabled) return 'not interactable: ' + css;
  element.scrollIntoView({block: 'center'});
  if (action === 'click') {
    element.dispatchEvent(new PointerEvent('pointerdown', {bubbles: true}));
    element.dispatchEvent(new MouseEvent('mousedown', {bubbles: true}));
    element.focus();
    element.dispatchEvent(new PointerEvent('pointerup', {bubbles: true}));
    element.dispatchEvent(new MouseEvent('mouseup', {bubbles: true}));
    element.click();
    return null;
  }
  element.focus();
  if (action === 'clear') element.select();
  const edited = action === 'clear' ? document.execCommand('delete')
                                    : document.execCommand('insertText', false, text);
  return edited ? null : 'the editor refused the text for ' + css;
)";

}  // namespace

Status WebDriver::act_as_user(std::string_view css, std::string_view action,
                              std::string_view text) {
  // kAsUser answers null on success and a message string otherwise, so any non-null answer fails,
  // for example "no element matches #name". A type action inserts at the focused element without
  // clearing it, while clear selects the whole content and deletes it.
  auto answer = execute(kAsUser, json::array({css, action, text}));
  if (!answer) return fail(std::string(action) + " " + std::string(css) + ": " + answer.error());
  if (!answer->is_null()) return fail(std::string(action) + ": " + answer->dump());
  return {};
}

Status WebDriver::click(std::string_view css) {
  return act_as_user(css, "click", "");
}

Status WebDriver::type(std::string_view css, std::string_view text) {
  return act_as_user(css, "type", text);
}

Status WebDriver::clear(std::string_view css) {
  return act_as_user(css, "clear", "");
}

Result<std::string> WebDriver::screenshot() {
  auto shot = command("GET", "/session/" + session_ + "/screenshot");
  if (!shot) return std::unexpected(shot.error());
  // A non-string answer is cut to its first 200 characters in the failure text.
  if (!shot->is_string()) return fail("screenshot is not text: " + shot->dump().substr(0, 200));
  auto png = base64::decode(shot->get<std::string>());
  if (!png) return fail("screenshot is not base64");
  return *png;
}

Status WebDriver::set_window_size(int width, int height) {
  // Only width and height are sent, so the window's position is left where the driver has it.
  auto resized = command("POST", "/session/" + session_ + "/window/rect",
                         {{"width", width}, {"height", height}});
  if (!resized)
    return fail("window size " + std::to_string(width) + "x" + std::to_string(height) + ": " +
                resized.error());
  return {};
}

Status WebDriver::end_session() {
  if (session_.empty()) return {};
  auto ended = command("DELETE", "/session/" + session_);
  // session_ is cleared even when the DELETE fails, so a second call, such as the destructor's,
  // sends nothing and succeeds.
  session_.clear();
  if (!ended) return std::unexpected(ended.error());
  return {};
}

ClientSandbox::ClientSandbox() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorl-e2e-XXXXXX").string();
  // mkdtemp replaces the XXXXXX in place. On failure root_ stays empty, and the destructor then
  // removes nothing.
  if (mkdtemp(pattern.data())) root_ = pattern;
}

ClientSandbox::~ClientSandbox() {
  std::error_code ignored;
  if (!root_.empty()) std::filesystem::remove_all(root_, ignored);
}

std::map<std::string, std::string> ClientSandbox::env() const {
  // Each XDG base directory points to its own folder under root_; those folders are not created
  // here.
  return {{"XDG_DATA_HOME", (root_ / "data").string()},
          {"XDG_CACHE_HOME", (root_ / "cache").string()},
          {"XDG_CONFIG_HOME", (root_ / "config").string()},
          {"XDG_STATE_HOME", (root_ / "state").string()},
          {"QUORL_TEST_EVENT_LOG", event_log().string()},
          {"GTK_A11Y", "none"}};
}

std::vector<json> ClientSandbox::events() const {
  std::vector<json> events;
  // The log is read as one JSON value per line, and lines that do not parse, such as a partly
  // written last line, are skipped. A missing log gives no events.
  std::istringstream lines(read_file(event_log()));
  for (std::string line; std::getline(lines, line);)
    if (auto event = json::parse(line, nullptr, false); !event.is_discarded())
      events.push_back(std::move(event));
  return events;
}

Result<process::Child> start_program(const std::filesystem::path& binary,
                                     const std::vector<std::string>& args,
                                     const std::map<std::string, std::string>& env) {
  // Both output streams go to null, unlike the driver's output, which goes to its log file.
  return process::spawn({.program = binary,
                         .args = args,
                         .env = environment_for(env),
                         .stdout_stream = process::Stream::Null,
                         .stderr_stream = process::Stream::Null});
}

// Polls every 20 ms. A normal exit answers its exit code, and an end by signal is a failure naming
// the signal number. At the deadline the child is killed and waited for before failing, and a
// try_wait error is returned as it is.
Result<int> wait_to_end(process::Child& child, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    auto ended = child.try_wait();
    if (!ended) return std::unexpected(ended.error());
    if (*ended) {
      int status = **ended;
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return fail("ended by signal " + std::to_string(WTERMSIG(status)));
    }
    if (Clock::now() >= deadline) {
      kill(child.pid(), SIGKILL);
      (void)child.wait();
      return fail("the program did not end in time");
    }
    std::this_thread::sleep_for(20ms);
  }
}

Result<int> run_to_end(const std::filesystem::path& binary, const std::vector<std::string>& args,
                       const std::map<std::string, std::string>& env,
                       std::chrono::milliseconds limit) {
  auto child = start_program(binary, args, env);
  if (!child) return std::unexpected(child.error());
  auto status = wait_to_end(*child, limit);
  // Wait failures get the binary's file name as a prefix, as in "client: the program did not end
  // in time"; start errors are returned without it.
  if (!status) return fail(binary.filename().string() + ": " + status.error());
  return status;
}

}  // namespace quorl::e2e

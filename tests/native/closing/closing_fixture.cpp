/*
 * Backs the closing tests. It builds each test's sandboxed bundle, core, control library and
 * headless app around one VaultState, and opens a workspace the way the client does. It also gives
 * tests views of what happened outside the process: the shared JSON-lines log read as an ordered
 * timeline, the account service's request log, and /proc for processes. The destructor tears down
 * in a fixed order. It ends any protection watch, then stops the memory service and waits for its
 * readers, then detaches the volume and ends the protection for whatever record is left.
 */
#include "closing_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <sstream>
#include <thread>

#include "account/account_service.h"
#include "common/ready_within.h"
#include "control/native_library.h"
#include "control/run_registry.h"
#include "control/start_environment.h"
#include "memory/memory_stop.h"
#include "support/tool_environment.h"
#include "support/unique_fd.h"
#include "vault/close_workspace.h"
#include "vault/disk_image_tool.h"
#include "vault/lock_protection.h"
#include "vault/vault_open.h"
#include "volume/vault_state.h"

namespace quorl::closing_test {
namespace {

// The control host's settings file; main points QUORL_CONTROL_HOST at this same path.
fs::path host_file() {
  return vault_test::tool_environment().folder / "control-host.json";
}

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string read_text(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// cmdline separates arguments with NUL and ends with one, so each word is cut at a NUL and the
// scan steps past it: "sh\0-c\0" gives {"sh", "-c"} with no empty trailing word.
std::vector<std::string> command_line_of(const fs::path& process_folder) {
  std::vector<std::string> words;
  std::string text = read_text(process_folder / "cmdline");
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

// The command name sits in parentheses and may contain ')' or spaces, so the last ')' is found and
// the state letter is two characters on: in "123 (sh) S 1", ')' is at index 7 and 'S' at 9. A
// vanished process gives empty text and nullopt.
std::optional<char> process_state(pid_t pid) {
  std::string text = read_text("/proc/" + std::to_string(pid) + "/stat");
  auto name_end = text.rfind(')');
  if (name_end == std::string::npos || name_end + 2 >= text.size()) return std::nullopt;
  return text[name_end + 2];
}

bool is_running(pid_t pid) {
  auto state = process_state(pid);
  // Zombie (Z) and dead (X) processes have ended but still appear in /proc, so they count as not
  // running even though process_state() still returns a letter.
  return state && *state != 'Z' && *state != 'X';
}

ClosingTest::ClosingTest() {
  fs::path bundle = sandbox_.path() / "Quorl.app";
  executable_dir_ = bundle / "Contents" / "MacOS";
  fs::create_directories(executable_dir_);
  fs::create_directories(bundle / "Contents" / "Frameworks");
  fs::copy_file(QUORL_TEST_CONTROL_LIBRARY,
                bundle / "Contents" / "Frameworks" / "libQuorlUnifiedControlClient.so");
  fs::create_directories(sandbox_.path() / "home");
  // Clears the shared tool folder of an earlier test's control settings, log and host file; a
  // missing host file is expected, hence the ignored error code.
  vault_test::set_tool_control("");
  vault_test::clear_tool_log();
  std::error_code ignored;
  fs::remove(host_file(), ignored);

  // The core is built over the same volume_state_ as memory_ and workspace(), so every service
  // sees one open record.
  core_ = std::make_shared<core::Core>(core::Core{
      .core_path = QUORL_TEST_CORE_RECORDER,
      .runs = std::make_shared<control::RunRegistry>(),
      .volume = volume_state_,
  });
  control_ = std::make_unique<control::NativeControl>(
      control::LibrarySource{.executable_dir = executable_dir_,
                             .expected_sha256 = std::string(control::pinned_library_sha256())});
  app_ = std::make_unique<fw::HeadlessApp>(fw::HeadlessApp::Options{
      .app_data_dir = app_data(),
      .home_dir = sandbox_.path() / "home",
      .resource_dir = QUORL_RESOURCES_DIR,
      .executable_dir = executable_dir_,
  });
}

// The watch goes first because it acts on the workspace. The memory service must end before app_
// goes because its readers report to the app. Only then is a remaining volume detached directly.
ClosingTest::~ClosingTest() {
  end_protection_watch();
  settle_memory_service();
  close_what_is_left();
}

void ClosingTest::end_protection_watch() {
  if (!protection_watch_.valid()) return;
  // The watch ends once the workspace no longer counts on a process of its own.
  if (!test::ready_within(protection_watch_, 0ms)) (void)vault::close_workspace(workspace());
  if (!test::ready_within(protection_watch_, 20s))
    ADD_FAILURE() << "the lock-protection watch did not end with the workspace";
}

void ClosingTest::settle_memory_service() {
  // Stopping is retried until it succeeds; then one memory-disconnected event is awaited per
  // logged launch, so two launches need two events.
  bool stopped = eventually([&] { return memory::stop_memory_service(*memory_).has_value(); });
  auto disconnected = [&] {
    size_t count = 0;
    for (const auto& event : app_->events()) count += event.name == "memory-disconnected";
    return count >= memory_service_pids().size();
  };
  // Every reader reports its service's end to the application: only then may it go.
  if (stopped && eventually(disconnected)) {
    app_.reset();
    return;
  }
  // The app is leaked instead of destroyed, so a reader that is still running cannot reach a freed
  // application.
  ADD_FAILURE() << "a memory service did not end; its reader may still use the application";
  (void)app_.release();
}

void ClosingTest::close_what_is_left() {
  // try_write does not wait: a held lock means that something still works on the volume, and the
  // test reports it instead of blocking.
  auto guard = volume_state_.try_write();
  if (!guard) {
    ADD_FAILURE() << "the volume lock is still held at the end of the test";
    return;
  }
  if (!guard->value()) return;
  (void)vault::detach_volume(guard->value()->root);
  vault::end_lock_protection(guard->value()->lock_process);
  guard->value().reset();
}

// The proof comes back through the out-parameter because gtest's ASSERT macros only work in
// functions returning void.
void ClosingTest::prove_device(json& proof) {
  signed_in_token_ = service_.sign_in_token();
  ASSERT_TRUE(account::store_token(*account_, signed_in_token_));
  auto challenge = vault::vault_challenge(workspace(), service_.options());
  ASSERT_TRUE(challenge) << challenge.error();
  proof = device_.proof(challenge->value("message", ""));
}

Status ClosingTest::open_with(const json& proof, vault::LockProtectionWatcher watch) {
  return vault::vault_open(*app_, workspace(), proof, account::Enroll::Yes, kPassword,
                           {.service = service_.options(),
                            .notify_app_lock = vault::notify_memory_service,
                            .watch_protection = std::move(watch)});
}

void ClosingTest::open_watched_workspace(vault::ProtectionWatchOptions options) {
  // The callback records the pid and starts keep_lock_protection on a thread the test owns; app is
  // captured by reference, which is why the destructor ends this watch before app_ is reset.
  open_workspace([this, options](fw::AppHandle& app, const vault::Workspace& workspace, pid_t pid) {
    watched_protection_ = pid;
    protection_watch_ = std::async(std::launch::async, [&app, workspace, pid, options] {
      vault::keep_lock_protection(app, workspace, pid, options);
    });
  });
}

void ClosingTest::open_workspace(vault::LockProtectionWatcher watch) {
  json proof;
  ASSERT_NO_FATAL_FAILURE(prove_device(proof));
  auto opened = open_with(proof, std::move(watch));
  ASSERT_TRUE(opened) << opened.error();

  auto snapshot = volume_state_.snapshot();
  ASSERT_TRUE(snapshot);
  binding_id_ = snapshot->binding_id;
  auto volume = volume_state_.active_volume();
  ASSERT_TRUE(volume) << volume.error();
  mount_folder_ = volume->root();
  ASSERT_EQ(memory_service_pids().size(), 1u) << "the memory service runs in the volume";
  // Rewrites the host settings now that mount_folder_ is known, so the host's workspace path
  // points into this volume.
  set_host_faults(json::array());
}

void ClosingTest::set_host_faults(json faults) {
  // The workspace path comes from mount_folder_, so a call made before an open binds the host to
  // an empty folder path.
  std::ofstream(host_file()) << json{
      {"log", vault_test::tool_environment().log.string()},
      {"workspacePath", (mount_folder_ / "Workspace").string()},
      {"faults", std::move(faults)}}.dump();
}

void ClosingTest::start_run(const std::string& environment_id) {
  auto started =
      control::start_environment(*control_, *core_, *app_, environment_id, "", std::nullopt);
  ASSERT_TRUE(started) << started.error();
}

std::vector<json> ClosingTest::timeline() const {
  std::vector<json> lines;
  std::istringstream in(read_text(vault_test::tool_environment().log));
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(json::parse(line, nullptr, false));
  return lines;
}

// Re-reads the whole log on each call, so a position always reflects the log as it stands now.
long ClosingTest::position(const std::function<bool(const json&)>& matches) const {
  auto lines = timeline();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].is_object() && matches(lines[i])) return static_cast<long>(i);
  return -1;
}

std::vector<json> ClosingTest::service_requests(std::string_view method,
                                                std::string_view path) const {
  std::vector<json> found;
  for (const auto& request : service_.requests())
    if (request.value("method", "") == method &&
        request.value("path", "").starts_with(std::string(path)))
      found.push_back(request);
  return found;
}

std::string ClosingTest::binding_path() const {
  return "/api/v1/client-session/quorl/workspace/" + uuid::format(binding_id_);
}

std::optional<pid_t> ClosingTest::lock_protection_pid() const {
  // Only entries whose whole name parses as a number are processes; from_chars must consume every
  // character, so entries such as "self" are skipped.
  for (const auto& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    pid_t pid = 0;
    auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size()) continue;
    // sh -c SCRIPT quorl-volume MOUNT-FOLDER DEVICE, started in a session of its own through
    // two runs of env(1) that end with those words too: right after the open, the process may
    // still be one of them, under the same pid.
    auto words = command_line_of(entry.path());
    auto size = words.size();
    // Matching on the mount folder in the third-last word picks this test's volume out of every
    // process on the machine.
    if (size >= 6 && words[size - 3] == "quorl-volume" && words[size - 2] == mount_folder_.string())
      return pid;
  }
  return std::nullopt;
}

std::vector<pid_t> ClosingTest::memory_service_pids() const {
  std::vector<pid_t> pids;
  for (const auto& line : timeline())
    if (line.is_object() && line.contains("launch")) pids.push_back(line["launch"]["pid"]);
  return pids;
}

std::optional<std::string> ClosingTest::token() const {
  auto token = account::read_token(*account_);
  // A failed read is treated the same as no stored token.
  return token ? *token : std::nullopt;
}

bool ClosingTest::mounted() const {
  return vault_test::is_mounted_at(mount_folder_);
}

void ClosingTest::start_watcher(std::chrono::milliseconds period) {
  vault::start_binding_watcher(*app_, workspace(),
                               {.period = period, .service = service_.options(5s)});
}

void ClosingTest::expire_grace_deadline() {
  auto guard = volume_state_.try_write();
  ASSERT_TRUE(guard) << guard.error();
  ASSERT_TRUE(guard->value());
  // The monotonic clock never goes back, so a deadline set to now is already due when any later
  // check reads it.
  guard->value()->grace_deadline = volume::monotonic_now();
}

}  // namespace quorl::closing_test

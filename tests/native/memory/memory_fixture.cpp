#include "memory_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "memory/memory_request.h"
#include "memory/memory_stop.h"
#include "support/unique_fd.h"
#include "volume/vault_state.h"

namespace quorl::memory::testing {

void MemoryTest::SetUp() {
  // Two of the volume's top folders: the core program's and the service's.
  std::filesystem::create_directories(memory_dir());
  std::filesystem::create_directories(volume_root() / "Workspace");
  app_ = std::make_unique<fw::HeadlessApp>(fw::HeadlessApp::Options{
      .app_data_dir = volume_.path() / "app-data",
      .home_dir = volume_.path() / "home",
      .resource_dir = QUORL_RESOURCES_DIR,
      .executable_dir = std::filesystem::path(QUORL_RESOURCES_DIR).parent_path() / "MacOS",
  });
  use_options(patient_options());
  unlock_volume();
}

void MemoryTest::TearDown() {
  // settle runs first, while the volume is still unlocked.
  settle();
  lock_volume();
}

void MemoryTest::use_options(MemoryOptions options) {
  memory_ = std::make_shared<Memory>(volume_state_, options);
}

void MemoryTest::unlock_volume() {
  struct stat status {};
  // stat must succeed because the root's device number goes into the volume state. A failed ASSERT
  // ends SetUp at this point.
  ASSERT_EQ(::stat(volume_root().c_str(), &status), 0);
  // grace_deadline is set an hour past the monotonic clock, well beyond any bounded wait in these
  // tests.
  ASSERT_TRUE(volume_state_.fill({
      .root = volume_root(),
      .token = "test-token",
      .lock_process = {},
      .grace_deadline = volume::plus_seconds(volume::monotonic_now(), 3600),
      .device = static_cast<std::int64_t>(status.st_dev),
      .binding_id = {},
      .closing = false,
  }));
}

void MemoryTest::lock_volume() {
  // Emptying the held value through the write guard makes the volume read as locked. A refused
  // guard fails the test.
  auto guard = volume_state_.try_write();
  ASSERT_TRUE(guard) << guard.error();
  guard->value().reset();
}

void MemoryTest::write_control(const json& control) {
  std::ofstream(memory_dir() / "standin-control.json") << control.dump();
}

std::vector<json> MemoryTest::log_entries() const {
  std::ifstream file(memory_dir() / "standin-log.jsonl");
  std::vector<json> entries;
  for (std::string line; std::getline(file, line);) {
    // A malformed line parses to a discarded value, which is not an object, so it is skipped
    // instead of throwing.
    json entry = json::parse(line, nullptr, false);
    if (entry.is_object()) entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<json> MemoryTest::launches() const {
  std::vector<json> found;
  for (auto& entry : log_entries())
    if (entry.contains("launch")) found.push_back(entry["launch"]);
  return found;
}

std::vector<std::string> MemoryTest::received_lines() const {
  std::vector<std::string> found;
  for (auto& entry : log_entries())
    if (entry.contains("received")) found.push_back(entry["received"]["line"]);
  return found;
}

std::vector<json> MemoryTest::received_requests() const {
  std::vector<json> found;
  for (auto& entry : log_entries())
    if (entry.contains("received")) found.push_back(entry["received"]);
  return found;
}

pid_t MemoryTest::last_pid() const {
  auto started = launches();
  return started.empty() ? -1 : started.back()["pid"].get<pid_t>();
}

Result<json> MemoryTest::request(std::string_view method, json args) {
  return memory_request(*app_, *memory_, method, std::move(args));
}

std::vector<fw::HeadlessApp::Event> MemoryTest::events_named(std::string_view name) const {
  std::vector<fw::HeadlessApp::Event> found;
  for (auto& event : app_->events())
    if (event.name == name) found.push_back(event);
  return found;
}

std::size_t MemoryTest::count_events(std::string_view name) const {
  return events_named(name).size();
}

void MemoryTest::settle() {
  if (!app_) return;
  // Stopping is retried until it succeeds. After that, each logged launch must be matched by a
  // memory-disconnected event, one per finished reader.
  bool stopped = eventually([&] { return stop_memory_service(*memory_).has_value(); });
  bool readers_done =
      eventually([&] { return count_events("memory-disconnected") >= launches().size(); });
  if (stopped && readers_done) {
    app_.reset();
    return;
  }
  // On failure, app_ is released without being deleted, so a reader that is still running keeps a
  // valid object to use.
  ADD_FAILURE() << "a memory service did not end; its reader may still use the application";
  (void)app_.release();
}

namespace {

// The state letter of /proc/PID/stat, or nothing once the process has been reaped.
std::optional<char> process_state(pid_t pid) {
  UniqueFd fd(::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  char buffer[1024];
  // One read is enough, because the state letter follows right after the short command name near
  // the start of the file.
  ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
  if (got <= 0) return std::nullopt;
  std::string_view text(buffer, static_cast<std::size_t>(got));
  // The command name in parentheses may itself contain ')' or spaces, so the last ')' is used, and
  // the state letter sits two bytes after it. For example, in '42 (a) b) S 1' the last ')' is
  // followed by ' S', which gives 'S'.
  auto name_end = text.rfind(')');
  if (name_end == std::string_view::npos || name_end + 2 >= text.size()) return std::nullopt;
  return text[name_end + 2];
}

}  // namespace

bool process_gone(pid_t pid) {
  auto state = process_state(pid);
  // A missing /proc entry, or state X, means nothing of the process is left.
  return !state || *state == 'X';
}

bool process_ended(pid_t pid) {
  auto state = process_state(pid);
  // Z also counts as ended: the process has exited but has not been reaped yet.
  return !state || *state == 'X' || *state == 'Z';
}

}  // namespace quorl::memory::testing

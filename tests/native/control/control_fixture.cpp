/*
 * Builds each control test's world on disk and wires the program's parts over it. That world is an
 * app bundle holding a fresh copy of the control library, the host's control file, request log and
 * reply counters, a workspace volume, and a shell script that acts as the core program; a
 * NativeControl, a headless app and a Core are then set up over them. The host reads its control
 * file through QUORL_CONTROL_HOST on each call, so configure_host can change its behaviour in the
 * middle of a test. A Gate pairs with a fault's gate path: the host blocks reading the FIFO,
 * wait_for_arrival notices it, and release lets it answer.
 */
#include "control_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "control/start_environment.h"
#include "volume/vault_state.h"

namespace quorl::control::testing {

Gate::Gate(fs::path path) : path_(std::move(path)) {
  // Mode 0600 keeps the FIFO to the test's user; failing to create it throws, so no test runs
  // without its gate.
  if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
}

Gate::~Gate() {
  // A test that failed half-way must not leave the host waiting at the gate forever.
  if (!writer_) writer_.reset(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
  // Closing the writer gives the host end-of-file on the FIFO, so it stops waiting and answers.
  writer_.reset();
}

void Gate::wait_for_arrival() {
  // A writer's open without waiting succeeds once the host holds the reading end; before that
  // it fails with ENXIO.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // Retries every 5 ms; any errno other than ENXIO, or passing the one-minute deadline, throws.
  while (!writer_) {
    writer_.reset(::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    if (writer_) return;
    if (errno != ENXIO || std::chrono::steady_clock::now() >= deadline)
      throw std::runtime_error("the host never arrived at the gate " + path_.string());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Gate::release() {
  writer_.reset();
}

void replace_file(const fs::path& from, const fs::path& to) {
  // overwrite_existing lets a test put a different library into a bundle that already has one.
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const fs::path& path, const std::string& content) {
  // trunc makes each write replace the whole file instead of appending to it.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

void ControlTest::SetUp() {
  bundle_ = folder_.path() / "Quorl.app";
  executable_dir_ = bundle_ / "Contents" / "MacOS";
  frameworks_ = bundle_ / "Contents" / "Frameworks";
  fs::create_directories(executable_dir_);
  fs::create_directories(frameworks_);
  // The library is copied into the bundle's Frameworks folder, where the bundle path rules require
  // it to be.
  replace_file(QUORL_TEST_CONTROL_LIBRARY, frameworks_ / "libQuorlUnifiedControlClient.so");

  host_file_ = folder_.path() / "host.json";
  log_file_ = folder_.path() / "requests.log";
  counters_file_ = folder_.path() / "counters.json";
  volume_ = folder_.path() / "volume";
  fs::create_directories(volume_ / "Workspace");
  workspace_ = (volume_ / "Workspace").string();
  // Set before any thread of the test runs; the host reads it on every call.
  ::setenv("QUORL_CONTROL_HOST", host_file_.c_str(), 1);
  configure_host();

  fs::path core_program = folder_.path() / "core-program";
  // The script prints report.json from the folder above the workspace, so set_core_report decides
  // its answer without rewriting the script; exec makes cat's exit status the script's.
  write_file(core_program, "#!/bin/sh\nexec cat \"$QUORL_WORKSPACE/../report.json\"\n");
  // owner_all includes the owner's execute bit; without it the script could not be run.
  fs::permissions(core_program, fs::perms::owner_all);
  // By default the report holds only the workspace path.
  set_core_report(json{{"workspace", workspace_}}.dump());

  // The library is loaded only if it matches the pinned SHA-256 digest.
  native_ = std::make_unique<NativeControl>(LibrarySource{
      .executable_dir = executable_dir_, .expected_sha256 = std::string(pinned_library_sha256())});
  app_ = std::make_unique<fw::HeadlessApp>(fw::HeadlessApp::Options{
      .app_data_dir = folder_.path() / "data",
      .home_dir = folder_.path(),
      .resource_dir = bundle_ / "Contents" / "Resources",
      .executable_dir = executable_dir_,
  });
  core_.core_path = core_program;
  // Unlocking comes last, after core_path is set, so the Core finds a filled vault record.
  unlock_workspace();
}

void ControlTest::TearDown() {
  // The app goes first; the workspace is then locked so no vault record outlives the test.
  app_.reset();
  lock_workspace();
}

void ControlTest::configure_host(json host) {
  // Each default is added only when missing, so a test can give its own, as an empty workspacePath
  // does.
  if (!host.contains("log")) host["log"] = log_file_.string();
  if (!host.contains("counters")) host["counters"] = counters_file_.string();
  if (!host.contains("workspacePath")) host["workspacePath"] = workspace_;
  write_file(host_file_, host.dump());
}

std::vector<std::string> ControlTest::requests() const {
  std::vector<std::string> lines;
  std::istringstream in(read_file(log_file_));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<json> ControlTest::request_objects() const {
  std::vector<json> objects;
  // Parsing with exceptions off turns a malformed line into a discarded value instead of throwing.
  for (const auto& line : requests()) objects.push_back(json::parse(line, nullptr, false));
  return objects;
}

json ControlTest::reply_counters() const {
  json counters = json::parse(read_file(counters_file_), nullptr, false);
  // A missing or unparsable counters file yields an empty object.
  return counters.is_discarded() ? json::object() : counters;
}

void ControlTest::expect_every_reply_freed_once() const {
  json counters = reply_counters();
  // The different fallbacks -1 and -2 make a missing allocations or frees member fail the
  // comparison instead of matching.
  EXPECT_EQ(counters.value("allocations", -1), counters.value("frees", -2)) << counters;
  EXPECT_EQ(counters.value("outstanding", -1), 0) << counters;
  EXPECT_EQ(counters.value("unknownFrees", -1), 0) << counters;
}

void ControlTest::set_core_report(const std::string& text) {
  write_file(volume_ / "report.json", text);
}

void ControlTest::unlock_workspace() {
  struct stat status {};
  // The vault record needs the volume's device number, read with stat.
  ASSERT_EQ(::stat(volume_.c_str(), &status), 0);
  // The grace deadline is an hour ahead, so the unlock cannot lapse during a test.
  auto filled = volume_state_.fill(volume::VaultRecord{
      .root = volume_,
      .token = "token",
      .lock_process = {},
      .grace_deadline = volume::plus_seconds(volume::monotonic_now(), 3600),
      .device = static_cast<std::int64_t>(status.st_dev),
      .binding_id = {},
      .closing = false,
  });
  ASSERT_TRUE(filled) << filled.error();
}

void ControlTest::lock_workspace() {
  auto guard = volume_state_.try_write();
  ASSERT_TRUE(guard) << guard.error();
  // Resetting the record under the write guard empties the vault, which is what locks the
  // workspace.
  guard->value().reset();
}

void ControlTest::add_run(const std::string& id, EnvironmentRun run) {
  // Goes straight into the registry without the host; an existing record under the same id is
  // replaced.
  core_.runs->lock().insert(id, std::move(run));
}

EnvironmentRun ControlTest::run_of(const std::string& id) {
  auto locked = core_.runs->lock();
  EnvironmentRun* run = locked.find(id);
  // A missing run fails the test but returns a default record so the caller can go on.
  EXPECT_NE(run, nullptr) << "no run of " << id;
  return run ? *run : EnvironmentRun{};
}

std::string ControlTest::start_admitted(const std::string& id) {
  // Starts with an empty client and no address to open; a failed start is reported, and the run ID
  // is still read back.
  auto started = start_environment(*native_, core_, *app_, id, "", std::nullopt);
  EXPECT_TRUE(started) << started.error();
  return run_of(id).run_id;
}

std::unique_ptr<Gate> ControlTest::make_gate(const std::string& name) {
  return std::make_unique<Gate>(folder_.path() / name);
}

}  // namespace quorl::control::testing

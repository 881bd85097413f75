/*
 * Gives each test a temporary folder whose mounts are detached before the folder is removed, and
 * offers helpers that read the kernel's mount table and the process table to find, kill or detach
 * the volumes below a folder. The constructor creates the folder and the destructor calls
 * detach_mounts_under on it, which uses mounts_under and run_fusermount. Tests use is_mounted_at
 * and kill_file_system_of to watch or break a mount.
 */
#include "mount_sandbox.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "common/eventually.h"
#include "mount_table.h"
#include "support/process.h"

namespace quorl::vault_test {
namespace {

namespace fs = std::filesystem;

// A path counts only when it equals the folder or continues it after a '/': with folder "/tmp/a",
// "/tmp/a/x" counts but "/tmp/ab" does not.
bool is_at_or_below(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// Runs the unmount tool with its output discarded; true only when it started and exited
// successfully.
bool run_fusermount(std::vector<std::string> args) {
  auto child = process::spawn({.program = "/usr/bin/fusermount3",
                               .args = std::move(args),
                               .stdout_stream = process::Stream::Null,
                               .stderr_stream = process::Stream::Null});
  if (!child) return false;
  auto status = child->wait();
  return status && process::exited_successfully(*status);
}

}  // namespace

MountSandbox::MountSandbox() {
  std::string pattern = (fs::temp_directory_path() / "quorl-vault-XXXXXX").string();
  // mkdtemp rewrites the trailing X's in the string's own buffer, so pattern then holds the
  // created folder's name.
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  // Symbolic links are resolved so that string comparisons against mount-table entries use the
  // same spelling.
  path_ = fs::canonical(pattern);
}

MountSandbox::~MountSandbox() {
  // Detaching comes first, so remove_all does not descend into a still-mounted volume; errors are
  // ignored so the destructor never throws.
  detach_mounts_under(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<fs::path> mounts_under(const fs::path& folder) {
  std::vector<fs::path> found;
  auto table = disk_image::read_mount_table();
  // An unreadable mount table gives an empty list, so cleanup then detaches nothing.
  if (!table) return found;
  for (const auto& mount : *table)
    if (is_at_or_below(mount.mount_point, folder.string())) found.push_back(mount.mount_point);
  // Longest path first, so a nested mount is detached before the mount that contains it.
  std::ranges::sort(found, [](const fs::path& a, const fs::path& b) {
    return a.string().size() > b.string().size();
  });
  return found;
}

bool is_mounted_at(const fs::path& folder) {
  // Exact string match only; an unreadable table reads as not mounted.
  auto table = disk_image::read_mount_table();
  if (!table) return false;
  return std::ranges::any_of(
      *table, [&](const auto& mount) { return mount.mount_point == folder.string(); });
}

pid_t file_system_process_of(const fs::path& folder) {
  std::vector<pid_t> found;
  for (const auto& entry : fs::directory_iterator("/proc")) {
    auto name = entry.path().filename().string();
    // Only the numeric entries of /proc are processes.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The arguments, NUL-separated; the mount folder is the last one.
    auto arguments = read_file(entry.path() / "cmdline");
    if (arguments.find("gocryptfs") == std::string::npos) continue;
    // Matching a NUL on both sides means the folder must be the whole last argument, not only the
    // end of a longer one.
    if (arguments.ends_with(std::string(1, '\0') + folder.string() + std::string(1, '\0')))
      found.push_back(static_cast<pid_t>(std::stol(name)));
  }
  // While the mount is being made, the process that started the daemon waits beside it.
  return found.size() == 1 ? found[0] : 0;
}

bool kill_file_system_of(const fs::path& folder) {
  pid_t daemon = 0;
  // Waits for exactly one matching process, since file_system_process_of answers 0 while two
  // exist.
  if (!test::eventually([&] { return (daemon = file_system_process_of(folder)) > 0; }))
    return false;
  if (::kill(daemon, SIGKILL) != 0) return false;
  return test::eventually([&] {
    struct stat status {};
    // A folder whose serving process is gone fails lstat with ENOTCONN instead of answering.
    return ::lstat(folder.c_str(), &status) != 0 && errno == ENOTCONN;
  });
}

void detach_mounts_under(const fs::path& folder) {
  for (const auto& mount : mounts_under(folder)) {
    // A busy mount fails the normal unmount and is then detached lazily.
    if (!run_fusermount({"-u", "--", mount.string()}))
      (void)run_fusermount({"-u", "-z", "--", mount.string()});
  }
}

void write_file(const fs::path& file, const std::string& content) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace quorl::vault_test

#include "mount_sandbox.h"

#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "mount_table.h"
#include "support/process.h"

namespace quorl::vault_test {
namespace {

namespace fs = std::filesystem;

bool is_at_or_below(const std::string& path, const std::string& folder) {
  return path == folder ||
         (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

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
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = fs::canonical(pattern);
}

MountSandbox::~MountSandbox() {
  detach_mounts_under(path_);
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<fs::path> mounts_under(const fs::path& folder) {
  std::vector<fs::path> found;
  auto table = disk_image::read_mount_table();
  if (!table) return found;
  for (const auto& mount : *table)
    if (is_at_or_below(mount.mount_point, folder.string())) found.push_back(mount.mount_point);
  std::ranges::sort(found, [](const fs::path& a, const fs::path& b) {
    return a.string().size() > b.string().size();
  });
  return found;
}

bool is_mounted_at(const fs::path& folder) {
  auto table = disk_image::read_mount_table();
  if (!table) return false;
  return std::ranges::any_of(
      *table, [&](const auto& mount) { return mount.mount_point == folder.string(); });
}

void detach_mounts_under(const fs::path& folder) {
  for (const auto& mount : mounts_under(folder)) {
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

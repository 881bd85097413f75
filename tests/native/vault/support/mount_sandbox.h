#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quorl::vault_test {

// A temporary folder of one test. Whatever is still mounted below it when the test ends
// (passed or failed) is detached before the folder is removed, so no test leaks a volume.
class MountSandbox {
 public:
  MountSandbox();
  ~MountSandbox();
  MountSandbox(const MountSandbox&) = delete;
  MountSandbox& operator=(const MountSandbox&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Mount points at or below `folder`, deepest first, as the kernel's mount table names them.
std::vector<std::filesystem::path> mounts_under(const std::filesystem::path& folder);
bool is_mounted_at(const std::filesystem::path& folder);
// The file-system process that serves the volume mounted at `folder` (the gocryptfs daemon),
// found by its command line once it is the only one left; 0 until then.
pid_t file_system_process_of(const std::filesystem::path& folder);
// Kills the file-system process of the volume at `folder` and waits until the folder answers
// as a mount whose process has gone; false when that does not happen.
bool kill_file_system_of(const std::filesystem::path& folder);
// Detaches every mount at or below `folder`; a busy one lazily, as a last resort of cleanup.
void detach_mounts_under(const std::filesystem::path& folder);

void write_file(const std::filesystem::path& file, const std::string& content);
std::string read_file(const std::filesystem::path& file);

}  // namespace quorl::vault_test

#pragma once

#include <filesystem>
#include <string>

#include "support/result.h"
#include "support/unique_fd.h"

namespace quorl::standin {

// The folder named by QUORL_WORKSPACE and the places of everything kept in it.
class Workspace {
 public:
  explicit Workspace(std::string text) : text_(std::move(text)), root_(text_) {}

  // The path exactly as the environment gave it; the state report repeats it byte for byte.
  const std::string& text() const { return text_; }
  const std::filesystem::path& root() const { return root_; }

  std::filesystem::path data_file() const { return root_ / "quorl.json"; }
  // Node credentials stay apart from the configuration, readable by the owner only.
  std::filesystem::path credentials_file() const { return root_ / "credentials.json"; }
  std::filesystem::path lock_file() const { return root_ / ".quorl.lock"; }
  std::filesystem::path profile_dir(const std::string& environment_id) const {
    return root_ / "Profiles" / environment_id;
  }
  std::filesystem::path log_dir(const std::string& environment_id) const {
    return root_ / "Logs" / environment_id;
  }
  std::filesystem::path backups_dir(const std::string& environment_id) const {
    return root_ / "Backups" / environment_id;
  }

 private:
  std::string text_;
  std::filesystem::path root_;
};

// Reads QUORL_WORKSPACE: it must name an existing absolute folder. The folder is never
// created here: a missing one means the encrypted volume is not there, and data written
// in its place would land outside it.
[[nodiscard]] Result<Workspace> workspace_from_environment(const char* value);

// Holds the workspace's lock file with an exclusive lock: one core program at a time
// reads, changes and writes the data, so concurrent runs never lose each other's changes.
class WorkspaceLock {
 public:
  [[nodiscard]] static Result<WorkspaceLock> acquire(const Workspace& workspace);

 private:
  explicit WorkspaceLock(UniqueFd fd) : fd_(std::move(fd)) {}
  UniqueFd fd_;
};

// Creates a private folder and the folders above it inside the workspace.
[[nodiscard]] Status ensure_private_folder(const std::filesystem::path& folder);

}  // namespace quorl::standin

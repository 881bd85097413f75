/*
 * Turns the QUORL_WORKSPACE value into a Workspace after checking that it names an existing
 * absolute folder. It also takes the workspace's exclusive lock and makes private subfolders, and
 * each failure comes back as a message.
 */
#include "workspace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace quorl::standin {

Result<Workspace> workspace_from_environment(const char* value) {
  if (value == nullptr || *value == '\0') {
    return fail("没有设置 QUORL_WORKSPACE：请先解锁账号工作区");
  }
  Workspace workspace(value);
  if (!workspace.root().is_absolute()) {
    return fail("QUORL_WORKSPACE 必须是绝对路径：" + workspace.text());
  }
  std::error_code error;
  // A stat error is treated the same as a missing folder.
  if (!std::filesystem::is_directory(workspace.root(), error)) {
    return fail("工作区目录不存在：" + workspace.text());
  }
  return workspace;
}

Result<WorkspaceLock> WorkspaceLock::acquire(const Workspace& workspace) {
  UniqueFd fd(::open(workspace.lock_file().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return fail("无法打开工作区锁：" + std::string(std::strerror(errno)));
  // flock blocks until any other holder lets go; an interruption by a signal retries instead of
  // failing.
  while (::flock(fd.get(), LOCK_EX) != 0) {
    if (errno != EINTR) return fail("无法锁定工作区：" + std::string(std::strerror(errno)));
  }
  return WorkspaceLock(std::move(fd));
}

Status ensure_private_folder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return fail("无法创建目录 " + folder.string() + "：" + error.message());
  ::chmod(folder.c_str(), 0700);
  return {};
}

}  // namespace quorl::standin

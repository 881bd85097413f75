/*
 * Writes a file by creating a uniquely named temporary beside it, flushing it, and renaming it
 * over the target. remove_stale_temporaries later deletes temporaries that a killed writer left
 * behind, matching them by the same name prefix.
 */
#include "atomic_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "ids.h"
#include "support/process.h"
#include "support/unique_fd.h"

namespace quorl::standin {

namespace {

constexpr std::string_view kTemporaryMark = ".tmp-";

std::string system_message(const std::string& what, int error) {
  return what + "：" + std::strerror(error);
}

void sync_folder(const std::filesystem::path& folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) ::fsync(fd.get());
}

}  // namespace

Status write_atomically(const AtomicWrite& write) {
  auto temporary = write.target;
  temporary += std::string(kTemporaryMark) + new_uuid();
  const mode_t mode = write.privacy == Privacy::OwnerOnly ? 0600 : 0644;

  // O_EXCL together with a fresh uuid in the name means an existing file is never opened. The mode
  // is 0600 for OwnerOnly and 0644 otherwise, subject to the umask.
  UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
  if (!fd) return fail(system_message("无法写入 " + write.target.string(), errno));
  auto written = process::write_all(fd.get(), write.content);
  if (written && ::fsync(fd.get()) != 0) written = fail(std::strerror(errno));
  // Closed before the temporary is unlinked or renamed.
  fd.reset();
  if (!written) {
    ::unlink(temporary.c_str());
    return fail("无法写入 " + write.target.string() + "：" + written.error());
  }

  // The killed process leaves the flushed temporary behind, and remove_stale_temporaries removes
  // it later.
  if (write.crash == CrashPoint::BeforeRename) ::raise(SIGKILL);

  if (::rename(temporary.c_str(), write.target.c_str()) != 0) {
    const int error = errno;
    ::unlink(temporary.c_str());
    return fail(system_message("无法保存 " + write.target.string(), error));
  }
  // Syncing the folder makes the rename itself durable.
  sync_folder(write.target.parent_path());
  return {};
}

void remove_stale_temporaries(const std::filesystem::path& target) {
  const std::string prefix = target.filename().string() + std::string(kTemporaryMark);
  std::error_code error;
  // A missing folder sets error and the loop runs zero times; removal errors are ignored.
  for (const auto& entry : std::filesystem::directory_iterator(target.parent_path(), error)) {
    if (entry.path().filename().string().starts_with(prefix)) {
      std::filesystem::remove(entry.path(), error);
    }
  }
}

}  // namespace quorl::standin

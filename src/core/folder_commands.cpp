#include "core/folder_commands.h"

#include <sys/stat.h>

#include <system_error>

#include "support/process.h"

namespace quorl::core {
namespace {

// The system reads a path only up to its first NUL: such a path would name another folder.
bool holds_nul(const std::filesystem::path& path) {
  return path.native().contains('\0');
}

bool names_directory(const std::filesystem::path& path) {
  struct stat status {};
  return !holds_nul(path) && ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The opener takes arguments beginning with "-" as options and, for a relative path with a
// colon in it, may take it for a web address; an absolute path is never either.
Result<std::string> opener_argument(const std::filesystem::path& path) {
  std::error_code error;
  auto absolute = std::filesystem::absolute(path, error);
  if (error) return fail("无法打开目录：" + error.message());
  return absolute.string();
}

}  // namespace

Status open_directory(const std::filesystem::path& path, const FolderOpener& opener) {
  if (!names_directory(path)) return fail(kFolderMissing);
  auto argument = opener_argument(path);
  if (!argument) return fail(std::move(argument.error()));
  auto child = process::spawn({
      .program = opener.program,
      .args = {std::move(*argument)},
      .stdin_stream = process::Stream::Inherit,
      .stdout_stream = process::Stream::Inherit,
      .stderr_stream = process::Stream::Inherit,
  });
  if (!child) return fail("无法打开目录：" + child.error());
  // The command never waits for the opener; its end is collected in the background.
  process::reap_in_background(std::move(*child));
  return {};
}

Status prepare_folder(std::string_view path, const FolderOpener& opener) {
  std::filesystem::path folder(path);
  // The empty path names nothing to create; showing it then fails as a missing folder.
  if (!folder.empty()) {
    std::error_code error;
    if (holds_nul(folder)) error = std::make_error_code(std::errc::invalid_argument);
    if (!error) std::filesystem::create_directories(folder, error);
    if (error) return fail("无法创建目录：" + error.message());
  }
  return open_directory(folder, opener);
}

Status open_folder(std::string_view path, const FolderOpener& opener) {
  return open_directory(std::filesystem::path(path), opener);
}

}  // namespace quorl::core

/*
 * Reads the process's own arguments from /proc and restarts the process in place. The restart
 * marks inherited descriptors close-on-exec, then execs /proc/self/exe.
 */
#include "framework/shared/process_image.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace quorl::fw {
namespace {

// Descriptors opened by libraries without close-on-exec (the display connection, the web
// engine's sockets) must not survive into the new image.
void close_descriptors_on_exec() {
  // From descriptor 3 up to the highest one, descriptors are marked close-on-exec rather than
  // closed. This keeps stdin, stdout and stderr, and keeps the process working if exec fails. A
  // kernel without close_range falls back to the scan below.
  if (syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC) == 0) return;
  DIR* folder = opendir("/proc/self/fd");
  if (!folder) return;
  int own = dirfd(folder);
  while (dirent* entry = readdir(folder)) {
    int fd = std::atoi(entry->d_name);
    // Entries "." and ".." parse as 0 and are skipped. The directory's own descriptor is skipped
    // because closedir closes it.
    if (fd > 2 && fd != own) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  closedir(folder);
}

}  // namespace

std::vector<std::string> process_arguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  std::vector<std::string> arguments;
  size_t start = 0;
  // In "app\0--x\0" the trailing NUL ends the loop with no empty argument, giving {"app", "--x"};
  // "a\0\0b\0" keeps an empty middle argument. An unreadable file gives an empty list.
  while (start < bytes.size()) {
    auto end = bytes.find('\0', start);
    if (end == std::string::npos) end = bytes.size();
    arguments.push_back(bytes.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

bool has_argument(const std::vector<std::string>& arguments, std::string_view flag) {
  for (size_t i = 1; i < arguments.size(); ++i)
    if (arguments[i] == flag) return true;
  return false;
}

Status restart_process(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // The pointers point into `arguments`, which stays alive across execv.
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  // argv[0] must not be null, so an empty list still starts the program with a name.
  if (argv.empty()) argv.push_back(const_cast<char*>("quorl"));
  argv.push_back(nullptr);
  close_descriptors_on_exec();
  execv("/proc/self/exe", argv.data());
  return fail(std::string("execv /proc/self/exe: ") + std::strerror(errno));
}

}  // namespace quorl::fw

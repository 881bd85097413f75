/*
 * Carries out fileAction on one library's folder. It first checks that the library exists and that
 * its root is a folder, then chooses the action by name. Each relative path is cleaned and
 * resolved through inside_library before the disk is touched. "open" hands the file to an outside
 * program through a detached shell. mkdir, rename and delete change the folder and then call
 * store.changed(). delete moves the item under a time-stamped folder inside .recallory, which
 * required_path keeps out of reach of mkdir, rename and delete.
 */
#include "file_actions.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "arguments.h"
#include "clock_text.h"
#include "libraries.h"
#include "library_paths.h"
#include "settings/sync_run.h"

extern char** environ;

namespace memory_standin {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

constexpr std::string_view kDeletedFolder = ".recallory/deleted";

// The program that opens files for the user: QUORL_MEMORY_STANDIN_OPENER (the client's tests),
// else xdg-open.
std::string opener() {
  const char* named = std::getenv("QUORL_MEMORY_STANDIN_OPENER");
  return named && *named ? named : "xdg-open";
}

// Starts the opener on its own, through a shell that leaves it running in the background and
// ends at once, so the service waits only for that shell.
void open_with_system(const fs::path& path) {
  std::string program = opener();
  // The shell's command is fixed text, and the program and path arrive as $0 and $1. Spaces or
  // quotes in a file name are therefore never parsed as shell syntax. The trailing & backgrounds
  // the opener, so the shell exits at once.
  const char* argv[] = {"/bin/sh",       "-c",         "\"$0\" \"$1\" </dev/null >/dev/null 2>&1 &",
                        program.c_str(), path.c_str(), nullptr};
  pid_t pid = 0;
  int started = ::posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
  if (started != 0) refuse("无法打开文件：" + std::string(std::strerror(started)));
  int status = 0;
  // Reaps the short-lived shell so it leaves no zombie, retrying when a signal interrupts the
  // wait.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

void require_free(const fs::path& path, const std::string& relative) {
  std::error_code error;
  // symlink_status counts a link, even a dangling one, as taken.
  if (fs::exists(fs::symlink_status(path, error))) refuse("已存在同名文件或文件夹：" + relative);
  if (!fs::is_directory(path.parent_path(), error)) refuse("上级文件夹不存在：" + relative);
}

std::string required_path(const json& args, std::size_t index) {
  std::string given = text_argument(args, index, "路径");
  auto cleaned = clean_relative_path(given);
  // An empty cleaned path would name the library root itself, so it is refused.
  if (!cleaned || cleaned->empty()) refuse("路径无效：" + given);
  if (*cleaned == ".recallory" || cleaned->starts_with(".recallory/"))
    refuse("这是资料服务自己的文件夹，不能修改：" + *cleaned);
  return *cleaned;
}

}  // namespace

json file_action(Store& store, const json& args) {
  json library = libraries::require(store, text_argument(args, 0, "资料库"));
  std::string action = text_argument(args, 1, "操作");
  fs::path root = libraries::root(library);
  std::error_code error;
  if (!fs::is_directory(root, error)) refuse("资料来源不可用，请检查资料目录。");

  if (action == "open" || action == "download") {
    std::string given = text_argument(args, 2, "路径");
    auto cleaned = clean_relative_path(given);
    if (!cleaned) refuse("路径无效：" + given);
    std::string relative = *cleaned;
    fs::path path = inside_library(root, relative);
    // A file only the other side holds comes down from it.
    if (action == "download" && !fs::exists(path, error) && libraries::is_test(library))
      path = settings::download_remote_file(store, library.value("id", ""), relative);
    if (!fs::exists(path, error)) refuse("文件不存在：" + relative);
    if (action == "open") open_with_system(path);
    return {{"ok", true}, {"action", action}, {"path", relative}, {"localPath", path.string()}};
  }
  if (action == "mkdir") {
    std::string relative = required_path(args, 2);
    fs::path path = inside_library(root, relative);
    require_free(path, relative);
    // The returned path is unused; the call is made only for what inside_library applies to the
    // parent folder.
    inside_library(root, parent_text(relative));
    fs::create_directory(path);
    store.changed();
    return {{"ok", true}, {"action", action}, {"path", relative}};
  }
  if (action == "rename") {
    std::string from = required_path(args, 2);
    std::string to = required_path(args, 3);
    // The last part is allowed to be a link, and rename moves the link itself, not its target.
    fs::path source = inside_library(root, from, LastPart::MayBeLink);
    fs::path target = inside_library(root, to);
    if (!fs::exists(fs::symlink_status(source, error))) refuse("文件不存在：" + from);
    // The appended "/" matters: moving "a" to "a/b" is refused, while "a" to "ab" is allowed.
    if (to == from || to.starts_with(from + "/")) refuse("不能移动到它自己里面：" + to);
    require_free(target, to);
    fs::rename(source, target);
    store.changed();
    return {{"ok", true}, {"action", action}, {"path", to}};
  }
  if (action == "delete") {
    std::string relative = required_path(args, 2);
    fs::path source = inside_library(root, relative, LastPart::MayBeLink);
    if (!fs::exists(fs::symlink_status(source, error))) refuse("文件不存在：" + relative);
    // For example, deleting "notes/x.md" moves it to .recallory/deleted/<compact time>/notes/x.md.
    // This keeps its folder layout and gives each deletion its own folder.
    fs::path kept =
        root / kDeletedFolder / compact_time(std::chrono::system_clock::now()) / relative;
    fs::create_directories(kept.parent_path());
    fs::rename(source, kept);
    store.changed();
    return {{"ok", true}, {"action", action}, {"path", relative}};
  }
  // Reached for any action name not handled above.
  refuse("不支持的文件操作：" + action);
}

}  // namespace memory_standin

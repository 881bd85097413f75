/*
 * Supplies file and folder choosers and a folder opener. Each chooser first looks for a scripted
 * answer in a JSON file, named by an environment variable or kept in the data folder. Without one
 * it runs zenity on the current display and turns its output lines into paths. A scripted answer
 * list is used up one entry per call, keeping its last entry. open_folder logs every request to a
 * JSON-lines file in the data folder, then runs xdg-open or the opener an environment variable
 * names.
 */
#include "pickers.h"

#include <sys/wait.h>

#include <cstdlib>
#include <fstream>

#include "clock_text.h"
#include "json_file.h"
#include "support/process.h"

namespace memory_standin::settings {
namespace {

using memory_standin::read_json;
using memory_standin::write_json;

constexpr const char* kNoChooser =
    "无法打开选择窗口：本机没有可用的图形选择工具（zenity），也没有预设的选择结果。";

std::optional<std::filesystem::path> zenity_path() {
  // Only these two fixed locations are looked at; PATH is not searched.
  for (const char* candidate : {"/usr/bin/zenity", "/usr/local/bin/zenity"})
    if (std::filesystem::is_regular_file(candidate)) return std::filesystem::path(candidate);
  return std::nullopt;
}

bool has_display() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // Either an X11 or a Wayland display counts, but only when its variable is non-empty.
  return (x11 && *x11) || (wayland && *wayland);
}

// Runs zenity; its lines on success, nothing when the user cancelled.
quorl::Result<std::optional<std::vector<std::string>>> run_zenity(std::vector<std::string> args) {
  auto program = zenity_path();
  // A missing zenity and a missing display fail alike, with the same message.
  if (!program || !has_display()) return quorl::fail(kNoChooser);
  auto child = quorl::process::spawn({.program = *program,
                                      .args = std::move(args),
                                      .stdout_stream = quorl::process::Stream::Pipe,
                                      .stderr_stream = quorl::process::Stream::Null});
  if (!child) return quorl::fail("无法打开选择窗口：" + child.error());
  auto output = quorl::process::communicate(*child, std::nullopt);
  if (!output) return quorl::fail("无法打开选择窗口：" + output.error());
  // Any non-zero exit, or an end by signal, is read as a cancel rather than an error.
  if (!WIFEXITED(output->wait_status) || WEXITSTATUS(output->wait_status) != 0)
    return std::optional<std::vector<std::string>>();
  std::vector<std::string> lines;
  std::string line;
  // Splits on newlines and drops empty lines, so "/a\n\n/b" gives /a and /b; a last line without a
  // newline is kept.
  for (char c : output->stdout_text) {
    if (c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return std::optional(std::move(lines));
}

}  // namespace

Pickers::Pickers(std::filesystem::path data_dir) : data_dir_(std::move(data_dir)) {
  const char* named = std::getenv("QUORL_MEMORY_STANDIN_PICKERS");
  // An empty variable counts as unset.
  file_ = named && *named ? std::filesystem::path(named) : data_dir_ / "standin-pickers.json";
}

std::optional<nlohmann::json> Pickers::scripted(const std::string& chooser) {
  nlohmann::json script = read_json(file_, nullptr);
  // A script without this chooser's key gives no scripted answer, so the real chooser runs.
  if (!script.is_object() || !script.contains(chooser)) return std::nullopt;
  nlohmann::json& answers = script[chooser];
  // A non-array answer is returned unchanged on every call.
  if (!answers.is_array()) return answers;
  // An empty array answers null, which one_path takes as a cancel and import_files as no files.
  if (answers.empty()) return nlohmann::json();
  nlohmann::json answer = answers.front();
  // The last entry is never removed: with ["/a", "/b"], calls answer /a, then /b, and /b ever
  // after. The shortened script is written back each time.
  if (answers.size() > 1) {
    answers.erase(answers.begin());
    write_json(file_, script);
  }
  return answer;
}

quorl::Result<std::optional<std::string>> Pickers::one_path(const std::string& chooser,
                                                            std::vector<std::string> args) {
  if (auto answer = scripted(chooser)) {
    // Any answer other than a non-empty string, e.g. null or 3, is a cancel.
    if (answer->is_string() && !answer->get_ref<const std::string&>().empty())
      return std::optional(answer->get<std::string>());
    return std::optional<std::string>();
  }
  auto lines = run_zenity(std::move(args));
  if (!lines) return quorl::fail(lines.error());
  // A cancel and an empty output both give no path; with several lines, only the first counts.
  if (!*lines || (*lines)->empty()) return std::optional<std::string>();
  return std::optional((*lines)->front());
}

quorl::Result<std::optional<std::string>> Pickers::directory(const std::string& title) {
  return one_path("chooseDirectory", {"--file-selection", "--directory", "--title=" + title});
}

quorl::Result<std::optional<std::string>> Pickers::export_directory() {
  return one_path("exportDirectory", {"--file-selection", "--directory", "--title=选择保存位置"});
}

quorl::Result<std::optional<std::string>> Pickers::configuration_file() {
  return one_path("configurationFile",
                  {"--file-selection", "--title=选择配置文件", "--file-filter=配置文件 | *.json"});
}

quorl::Result<std::vector<std::string>> Pickers::import_files() {
  // A scripted array yields only its string entries; any other scripted value gives an empty list.
  if (auto answer = scripted("chooseImportFiles")) {
    std::vector<std::string> files;
    if (answer->is_array())
      for (const auto& file : *answer)
        if (file.is_string()) files.push_back(file.get<std::string>());
    return files;
  }
  auto lines =
      run_zenity({"--file-selection", "--multiple", "--separator=\n", "--title=选择要导入的文件"});
  if (!lines) return quorl::fail(lines.error());
  // A cancel gives an empty list, the same as choosing nothing.
  return lines->value_or(std::vector<std::string>());
}

quorl::Status Pickers::open_folder(const std::filesystem::path& folder) {
  {
    // The inner scope closes the log stream, flushing its line, before the opener is started.
    std::ofstream noted(data_dir_ / "standin-opened.jsonl", std::ios::app);
    noted << nlohmann::json{{"path", folder.string()}, {"at", iso_now()}}.dump() << '\n';
  }
  const char* named = std::getenv("QUORL_MEMORY_STANDIN_OPENER");
  std::filesystem::path opener = named && *named ? named : "xdg-open";
  auto child = quorl::process::spawn({.program = opener,
                                      .args = {folder.string()},
                                      .stdout_stream = quorl::process::Stream::Null,
                                      .stderr_stream = quorl::process::Stream::Null});
  if (!child) return quorl::fail("无法打开文件夹：" + child.error());
  auto status = child->wait();
  // A failed wait, an end by signal and a non-zero exit all fail with the folder's path.
  if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0)
    return quorl::fail("无法打开文件夹：" + folder.string());
  return {};
}

}  // namespace memory_standin::settings

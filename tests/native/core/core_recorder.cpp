// Plays the core program for the client's tests: logs its arguments and standard input into
// the workspace it is given, then answers as the files of the folder "answer" there say.
//
// $QUORL_WORKSPACE/calls.jsonl   one JSON line per run: argv, stdin (null for the null
//                                device), workspace
// $QUORL_WORKSPACE/answer/       optional files, all raw bytes:
//   ignore_stdin   close standard input at once, unread (stdin is then logged as "ignored")
//   hold           a FIFO read to its end before answering: keeps the run going until the
//                  test closes its end
//   stdout, stderr written in turns, "repeat" times (default once)
//   repeat         decimal count
//   signal         decimal signal number the program ends by, after writing
//   exit           decimal exit status (default 0)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/process.h"

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(file), {});
}

long number_in(const fs::path& path, long otherwise) {
  auto text = read_file(path);
  return text ? std::strtol(text->c_str(), nullptr, 10) : otherwise;
}

bool stdin_is_null_device() {
  struct stat in {
  }, null{};
  return ::fstat(STDIN_FILENO, &in) == 0 && ::stat("/dev/null", &null) == 0 &&
         S_ISCHR(in.st_mode) && in.st_rdev == null.st_rdev;
}

std::string read_all(int fd) {
  std::string text;
  char buffer[65536];
  for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
    if (got < 0) {
      if (errno == EINTR) continue;
      break;
    }
    text.append(buffer, static_cast<size_t>(got));
  }
  return text;
}

void log_call(const fs::path& workspace, int argc, char** argv, const nlohmann::json& input) {
  nlohmann::json call{
      {"argv", nlohmann::json::array()}, {"stdin", input}, {"workspace", workspace.string()}};
  for (int i = 1; i < argc; ++i) call["argv"].push_back(argv[i]);
  std::string line = call.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  int fd =
      ::open((workspace / "calls.jsonl").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) std::exit(98);
  (void)quorl::process::write_all(fd, line);
  ::close(fd);
}

}  // namespace

int main(int argc, char** argv) {
  const char* workspace_text = std::getenv("QUORL_WORKSPACE");
  if (!workspace_text) return 99;
  fs::path workspace(workspace_text);
  fs::path answer = workspace / "answer";

  nlohmann::json input;
  if (fs::exists(answer / "ignore_stdin")) {
    ::close(STDIN_FILENO);
    input = "ignored";
  } else if (!stdin_is_null_device()) {
    input = read_all(STDIN_FILENO);
  }
  log_call(workspace, argc, argv, input);

  if (fs::exists(answer / "hold")) {
    int fd = ::open((answer / "hold").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      (void)read_all(fd);
      ::close(fd);
    }
  }

  std::string out = read_file(answer / "stdout").value_or("");
  std::string err = read_file(answer / "stderr").value_or("");
  for (long i = number_in(answer / "repeat", 1); i > 0; --i) {
    (void)quorl::process::write_all(STDOUT_FILENO, out);
    (void)quorl::process::write_all(STDERR_FILENO, err);
  }
  if (long signal = number_in(answer / "signal", 0); signal != 0) {
    std::signal(static_cast<int>(signal), SIG_DFL);
    ::raise(static_cast<int>(signal));
  }
  return static_cast<int>(number_in(answer / "exit", 0));
}

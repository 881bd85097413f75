/*
 * Runs the program under test as a child process, one command line at a time, inside a temporary
 * folder made for each test, and turns what it prints and how it ends into Outcome values. SetUp
 * makes the folder with a Workspace directory inside and picks the paths of the control file and
 * run log. run hands those three paths to every child through environment variables, so must,
 * state, add_node and add_environment all act on the same workspace. control rewrites the knobs
 * file whose path every run receives, and TearDown deletes the whole folder.
 */
#include "standin_fixture.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>

#include "support/process.h"

namespace quorl::standin::test {

// Lines are tested in order; the <= condition also tests the empty piece after a trailing newline.
// For example, with output "a\n节点编号 X\n" and that prefix the answer is "X". No match gives an
// empty string, just as an empty remainder does.
std::string Outcome::line_after(std::string_view prefix) const {
  std::size_t start = 0;
  while (start <= out.size()) {
    const auto end = out.find('\n', start);
    const std::string_view line = std::string_view(out).substr(
        start, end == std::string::npos ? std::string::npos : end - start);
    if (line.starts_with(prefix)) return std::string(line.substr(prefix.size()));
    // A last line without a newline ends the scan once it has been tested.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return {};
}

void StandinTest::SetUp() {
  // mkdtemp fills in the six X characters in place, so it gets the string's own buffer, and root_
  // is set only after it succeeds.
  std::string pattern = (std::filesystem::temp_directory_path() / "corestandin-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  workspace_ = root_ / "Workspace";
  // Only the Workspace folder is made here; the control file appears once control() is called.
  std::filesystem::create_directory(workspace_);
  control_file_ = root_ / "control.json";
  log_file_ = root_ / "runs.log";
}

void StandinTest::TearDown() {
  std::error_code ignored;
  // The error_code overload keeps a failed cleanup from throwing out of TearDown.
  std::filesystem::remove_all(root_, ignored);
}

Outcome StandinTest::run(const std::vector<std::string>& args, const RunOptions& options) const {
  // The fixture's three variables are defaults that options.env may override or remove.
  std::map<std::string, std::string> set = {
      {"QUORL_WORKSPACE", workspace_.string()},
      {"QUORL_CORE_CONTROL", control_file_.string()},
      {"QUORL_CORE_LOG", log_file_.string()},
  };
  std::vector<std::string> remove;
  for (const auto& [name, value] : options.env) {
    if (value) {
      set[name] = *value;
    } else {
      // A removed name is erased from the set as well, so it is not also passed with a value; for
      // example {"QUORL_CORE_LOG", nullopt} runs with no log path.
      set.erase(name);
      remove.push_back(name);
    }
  }
  auto child = process::spawn({
      .program = QUORL_CORE_STANDIN_PATH,
      .args = args,
      .env = process::environment_with(set, remove),
      .stdin_stream = options.input ? process::Stream::Pipe : process::Stream::Null,
  });
  if (!child) {
    ADD_FAILURE() << "cannot start the program: " << child.error();
    // An empty Outcome keeps exit_status at -1, so ok() is false.
    return {};
  }
  auto output = process::communicate(*child, options.input);
  if (!output) {
    ADD_FAILURE() << "the program did not end normally: " << output.error();
    return {};
  }
  Outcome result{.out = output->stdout_text, .err = output->stderr_text};
  // exit_status stays -1 after a signal, and signal stays 0 after a normal exit.
  if (WIFEXITED(output->wait_status)) result.exit_status = WEXITSTATUS(output->wait_status);
  if (WIFSIGNALED(output->wait_status)) result.signal = WTERMSIG(output->wait_status);
  return result;
}

Outcome StandinTest::must(const std::vector<std::string>& args, const RunOptions& options) const {
  Outcome result = run(args, options);
  EXPECT_TRUE(result.ok()) << "command line failed: " << ::testing::PrintToString(args) << "\n"
                           << result.err;
  return result;
}

nlohmann::json StandinTest::state() const {
  const Outcome result = must({"state", "--json"});
  // With exceptions turned off, malformed output parses to a discarded value instead of throwing;
  // must has already recorded a failed run.
  return nlohmann::json::parse(result.out, nullptr, false);
}

void StandinTest::control(const nlohmann::json& knobs) const {
  // Each call truncates the file and writes the whole object, so an empty object clears every
  // knob.
  std::ofstream(control_file_) << knobs.dump();
}

std::vector<nlohmann::json> StandinTest::log_lines() const {
  std::vector<nlohmann::json> lines;
  std::ifstream in(log_file_);
  // Every log line must be a single JSON document, or parse throws.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

std::string StandinTest::read_file(const std::filesystem::path& file) const {
  std::ifstream in(file, std::ios::binary);
  // Binary mode keeps the exact bytes; a file that cannot be opened reads as an empty string.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string StandinTest::add_node(const std::string& name, const std::string& host,
                                  const std::string& port, const std::string& region) const {
  // Every node made here is socks5; the answer is the text after the marker line, empty if the
  // line is missing.
  return must({"node", "add", "--name", name, "--region", region, "--kind", "socks5", "--host",
               host, "--port", port})
      .line_after("节点编号 ");
}

std::string StandinTest::add_environment(const std::string& name, const std::string& node,
                                         const std::string& region) const {
  // --node is passed even when empty, which is the default.
  return must({"env", "add", "--name", name, "--region", region, "--node", node, "--scale",
               "system", "--color", "system"})
      .line_after("环境编号 ");
}

}  // namespace quorl::standin::test

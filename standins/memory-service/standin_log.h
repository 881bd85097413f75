#pragma once

#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

namespace memory_standin {

using json = nlohmann::json;

// What the stand-in saw, one JSON object a line, for the client's tests: its launch (argument
// list, environment without secrets, process id), every request line, the end of its input,
// its exit. The variable QUORL_MEMORY_STANDIN_LOG names the file, else "standin-log.jsonl" in
// the data folder.
class StandinLog {
 public:
  explicit StandinLog(const std::filesystem::path& data_dir);
  void record(const json& entry);
  void launch(int argc, char** argv);
  // A request line: its size, its start, and its identifier and method when it parsed.
  void received(std::string_view line, const json& request);

 private:
  std::filesystem::path path_;
};

}  // namespace memory_standin

#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/temporary_folder.h"

namespace memory_standin::testing {

using json = nlohmann::json;

// A workspace volume of our own (a plain folder) laid out as the client lays it out.
class Volume {
 public:
  Volume();
  std::filesystem::path root() const { return folder_.path(); }
  std::filesystem::path memory() const { return root() / "Memory"; }
  std::filesystem::path brain() const { return root() / "Projects" / "Default"; }
  std::filesystem::path bin() const { return root() / "bin"; }
  // Writes a file (folders made as needed) and answers its path.
  std::filesystem::path write(const std::filesystem::path& path, std::string_view text) const;
  // The service's knobs for the processes started from now on.
  void control(const json& knobs) const;

 private:
  quorl::test::TemporaryFolder folder_{"quorl-memory-standin"};
};

// The answer to one request: a result or an error text, and the events written before it.
struct Reply {
  std::optional<json> result;
  std::optional<std::string> error;
  std::vector<json> events;
  explicit operator bool() const { return result.has_value(); }
};

// The real stand-in program as the client runs it: the service flag, the data folder, the
// volume's variables, pipes for its input and output. Ends it by closing its input.
class ServiceProcess {
 public:
  explicit ServiceProcess(const Volume& volume);
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  Reply call(std::string_view method, json args = json::array());
  // The next event the service writes on its own (a timer's), waiting for it.
  std::optional<json> next_event();

 private:
  std::optional<json> next_line();

  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
  long long next_id_ = 0;
};

// Every event named `name` ("lock" or "change") among the lines.
std::vector<json> payloads(const std::vector<json>& events, std::string_view name);

}  // namespace memory_standin::testing

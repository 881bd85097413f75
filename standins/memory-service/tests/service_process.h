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

// A file's whole text; empty when it cannot be read.
std::string text_of(const std::filesystem::path& path);

// The answer to one request: a result or an error text, and the events written before it.
struct Reply {
  std::optional<json> result;
  std::optional<std::string> error;
  std::vector<json> events;
  explicit operator bool() const { return result.has_value(); }
};

// What a test changes in the service's environment. An inherited variable of a name set here,
// or named in `withheld`, is left out.
struct Launch {
  // What the service opens files and links with; the volume's bin/opener when empty.
  std::string opener;
  // Variables set on top of the volume's own ("NAME=value").
  std::vector<std::string> env;
  // Names of inherited variables left out without a value of their own.
  std::vector<std::string> withheld;
};

// The real stand-in program as the client runs it: the service flag, the data folder, the
// volume's variables, pipes for its input and output. Ends it by closing its input.
class ServiceProcess {
 public:
  explicit ServiceProcess(const Volume& volume, Launch launch = {});
  ~ServiceProcess();
  ServiceProcess(const ServiceProcess&) = delete;
  ServiceProcess& operator=(const ServiceProcess&) = delete;

  // Sends a request and waits for its reply; replies to other requests are passed over.
  Reply call(std::string_view method, json args = json::array());
  // Sends a request without waiting; answers its identifier.
  long long send(std::string_view method, json args = json::array());
  // The next line the service writes, waiting for it; nothing once it has ended or hangs.
  std::optional<json> next_line();
  // The next event the service writes on its own (a timer's), waiting for it.
  std::optional<json> next_event();
  // Ends it at once with SIGKILL, as a crash ends it, and waits until it is gone.
  void kill();

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string buffer_;
  long long next_id_ = 0;
};

// The reply a line of the service carries: its result, or its error text.
Reply reply_of(const json& line);

// Every event named `name` ("lock" or "change") among the lines.
std::vector<json> payloads(const std::vector<json>& events, std::string_view name);

}  // namespace memory_standin::testing

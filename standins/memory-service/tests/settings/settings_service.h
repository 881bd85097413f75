#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "service_process.h"

namespace memory_standin::testing {

// The real stand-in on a volume, driven as the client drives it, with requests that may be
// answered out of order: an import or export answers only when its job ends, while other
// requests are answered meanwhile.
class SettingsService {
 public:
  // `env` adds variables of the service's environment (XDG_CONFIG_HOME, …).
  explicit SettingsService(const Volume& volume, std::vector<std::string> env = {});

  // Sends a request; answers its identifier.
  long long send(std::string_view method, nlohmann::json args = nlohmann::json::array()) {
    return process_.send(method, std::move(args));
  }
  // The reply to that request, waiting for it; replies to other requests are kept.
  Reply await(long long id);
  Reply call(std::string_view method, nlohmann::json args = nlohmann::json::array()) {
    return await(send(method, std::move(args)));
  }
  // The result of a call that must succeed; the test fails with the error text otherwise.
  nlohmann::json ok(std::string_view method, nlohmann::json args = nlohmann::json::array());
  // Ends the service at once, as a crash ends it.
  void kill() { process_.kill(); }

 private:
  ServiceProcess process_;
  std::map<long long, Reply> replies_;
  std::vector<nlohmann::json> events_;
};

// Writes the service's scripted chooser answers (the pickers file in the data folder).
void script_pickers(const Volume& volume, const nlohmann::json& answers);
// Turns on the service's test mode (test libraries with two-way synchronisation).
void enable_test_mode(const Volume& volume);

// The library of that identifier in a snapshot; null when it is not there.
nlohmann::json library_named(const nlohmann::json& snapshot, const std::string& id);
// Saves a connection to a local folder (made as needed) for "backup" or "test"; answers its id.
std::string connection_to(SettingsService& service, const std::filesystem::path& folder,
                          const std::string& scope);

}  // namespace memory_standin::testing

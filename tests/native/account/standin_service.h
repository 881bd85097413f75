#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "account/http_client.h"
#include "common/eventually.h"
#include "common/temporary_folder.h"
#include "support/process.h"

namespace quorl::account::testing {

// The account tests' name for the shared temporary folder.
using quorl::test::TemporaryFolder;

enum class Certificate { Trusted, Untrusted };

struct StandinOptions {
  Certificate certificate = Certificate::Trusted;
  // Where users and bindings persist; nothing keeps them in memory only.
  std::optional<std::filesystem::path> data;
};

// The account-service stand-in running as a child on a port the system chose, with its own
// log and control file.
class StandinService {
 public:
  explicit StandinService(StandinOptions options = {});
  ~StandinService();

  std::string origin() const { return "https://127.0.0.1:" + std::to_string(port_); }
  // Client options aimed at this stand-in, with the build's CA file.
  ServiceOptions options(std::chrono::milliseconds time_limit = kRequestTimeLimit) const;
  // Replaces the fault knobs (see standins/account-service/faults.h).
  void set_control(const nlohmann::json& control) const;
  // The logged requests, oldest first.
  std::vector<nlohmann::json> requests() const;
  // An authorisation code of the test account for this PKCE verifier and return address, as
  // the authorisation page hands it to the browser.
  std::string authorization_code(const std::string& verifier,
                                 const std::string& redirect_uri) const;
  // A fresh access token of the test account, made through the authorisation page and the
  // client's own token exchange.
  std::string sign_in_token() const;

 private:
  test::TemporaryFolder folder_{"quorl-account"};
  process::Child child_;
  int port_ = 0;
};

std::filesystem::path standin_program(const std::string& name);

using test::eventually;

// The JSON lines of a file, oldest first; nothing when it does not exist.
std::vector<nlohmann::json> json_lines(const std::filesystem::path& file);

}  // namespace quorl::account::testing

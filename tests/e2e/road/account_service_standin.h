#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "support/process.h"
#include "support/result.h"

namespace quorl::e2e {

struct AccountServiceOptions {
  std::filesystem::path program;
  int port = 0;  // 0: the stand-in's default, the port of the build's account origin
  std::filesystem::path request_log;
  std::filesystem::path data_file;  // accounts and device bindings, kept as JSON
  std::filesystem::path output;     // its standard output and error
  std::filesystem::path control;    // its fault knobs (see standins/account-service/faults.h)
  std::chrono::milliseconds start_limit{std::chrono::seconds(20)};
};

// The account service's stand-in, running as a child of the test until destroyed.
class AccountServiceStandin {
 public:
  // Answers once the stand-in has reported the port it listens on.
  [[nodiscard]] static Result<std::unique_ptr<AccountServiceStandin>> start(
      const AccountServiceOptions& options);
  ~AccountServiceStandin();
  AccountServiceStandin(const AccountServiceStandin&) = delete;
  AccountServiceStandin& operator=(const AccountServiceStandin&) = delete;

  int port() const { return port_; }

 private:
  AccountServiceStandin(process::Child child, int port) : child_(std::move(child)), port_(port) {}

  process::Child child_;
  int port_;
};

}  // namespace quorl::e2e

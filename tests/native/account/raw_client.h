#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/unique_fd.h"

namespace quorl::account::testing {

// A plain TCP client of the loopback listener, for requests no browser would send.
class RawClient {
 public:
  explicit RawClient(std::uint16_t port);
  void send(const std::string& bytes) const;
  // Everything the listener writes until it closes the connection. The listener answers at
  // once, so a quiet spell of a few seconds ends the read: a request it wrongly took (and so
  // never answers) fails in seconds instead of stalling every case after it.
  std::string read_all() const;
  const UniqueFd& fd() const { return fd_; }

 private:
  UniqueFd fd_;
};

// Sends `pieces` one after the other on one connection and answers what came back.
std::string exchange(std::uint16_t port, const std::vector<std::string>& pieces);

}  // namespace quorl::account::testing

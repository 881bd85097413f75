#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

namespace quorl::account::testing {

// An Ed25519 key pair standing in for the web view's device key.
class DeviceKey {
 public:
  DeviceKey();
  ~DeviceKey();
  // The `DeviceProof` the vault page would make for `message`.
  nlohmann::json proof(const std::string& message) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
};

}  // namespace quorl::account::testing

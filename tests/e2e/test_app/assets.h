/*
 * Declares the framework asset provider for the test application, which holds each page's bytes by
 * path. setup does nothing, since the map is complete at construction.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/context.h"

namespace quorl::e2e {

// Pages of the framework's test application, kept uncompressed in memory.
class TestAssets : public fw::AssetProvider {
 public:
  explicit TestAssets(std::map<std::string, std::string, std::less<>> files)
      : files_(std::move(files)) {}
  void setup() override {}
  std::optional<std::string> get(std::string_view key) const override;
  void iterate(const std::function<void(std::string_view, std::string_view)>& visit) const override;
  std::vector<std::string> page_hashes(std::string_view key) const override;

 private:
  // The std::less<> comparator lets string_view keys be found without copying.
  std::map<std::string, std::string, std::less<>> files_;
};

std::shared_ptr<TestAssets> test_assets();

}  // namespace quorl::e2e

#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace quorl::bench {

// A fresh private folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  [[nodiscard]] static Result<TempFolder> create(std::string_view prefix);
  TempFolder(TempFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
  TempFolder& operator=(TempFolder&&) = delete;
  ~TempFolder();

  const std::filesystem::path& path() const { return path_; }

 private:
  explicit TempFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

}  // namespace quorl::bench

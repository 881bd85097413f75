#pragma once

#include <filesystem>
#include <string_view>

namespace quorl::test {

// A fresh folder of its own under the system's temporary folder, removed with everything in it
// when the object goes. Its name starts with `prefix`, so that a folder left behind by a crashed
// run still tells whose it was.
class TemporaryFolder {
 public:
  // Throws when no folder can be made: a test cannot go on without it.
  explicit TemporaryFolder(std::string_view prefix = "quorl-test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace quorl::test

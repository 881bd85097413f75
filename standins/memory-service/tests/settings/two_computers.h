#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "settings_service.h"

namespace memory_standin::testing {

// Two computers synchronising one test library through a folder of the first one's volume: the
// first makes the library with `files` and synchronises it once, the second joins it (which
// brings the files to it).
struct TwoComputers {
  Volume first, second;
  std::unique_ptr<SettingsService> one, two;
  std::filesystem::path here, there, shared;
  std::string library, their_library;

  // `before_joining` sees the library's copy in the shared folder before the second computer
  // joins.
  explicit TwoComputers(
      const std::map<std::string, std::string>& files = {{"计划.md", "初稿\n"}},
      const std::function<void(const std::filesystem::path& copy)>& before_joining = {});

  // Each computer's library record after a run of it.
  nlohmann::json sync_here();
  nlohmann::json sync_there();

  // The library's copy in the shared folder.
  std::filesystem::path copy() const;
  // Every set the shared copy holds, each as its list of paths.
  std::vector<std::vector<std::string>> sets() const;
  // Makes the library on another computer, at `folder`, from the copy in the shared folder;
  // answers its id there.
  std::string join(SettingsService& service, const std::filesystem::path& folder) const;
};

// A third computer, "客厅", joins the library once the first two have.
struct ThreeComputers : TwoComputers {
  Volume third;
  std::unique_ptr<SettingsService> three;
  std::filesystem::path elsewhere;
  std::string third_library;

  explicit ThreeComputers(const std::map<std::string, std::string>& files);
  nlohmann::json sync_elsewhere();
};

}  // namespace memory_standin::testing

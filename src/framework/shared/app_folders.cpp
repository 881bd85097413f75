/*
 * Works out the application's folders on Linux: the home folder from HOME or the user database,
 * the per-user data folder under it, and the executable's and resources' folders from /proc. None
 * of these lookups fails; an unknown folder comes back as an empty path, so callers can get empty
 * or relative paths.
 */
#include "framework/shared/app_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

namespace quorl::fw {

std::filesystem::path home_folder(const EnvironmentLookup& lookup) {
  if (const char* home = lookup("HOME"); home && *home) return home;
  std::vector<char> buffer(16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir)
    return found->pw_dir;
  // With neither HOME nor a user database entry, the empty home makes app_data_folder return the
  // relative ".local/share/<identifier>".
  return {};
}

std::filesystem::path app_data_folder(const EnvironmentLookup& lookup,
                                      std::string_view identifier) {
  // The XDG base-directory rules ignore a relative XDG_DATA_HOME.
  if (const char* data_home = lookup("XDG_DATA_HOME"); data_home && *data_home == '/')
    return std::filesystem::path(data_home) / identifier;
  return home_folder(lookup) / ".local" / "share" / identifier;
}

std::filesystem::path executable_folder() {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  return executable.parent_path();
}

std::filesystem::path resource_folder(const std::filesystem::path& executable_folder) {
  // For "/opt/App/Contents/MacOS" this gives "/opt/App/Contents/Resources"; an empty executable
  // folder gives the relative "Resources".
  return executable_folder.parent_path() / "Resources";
}

}  // namespace quorl::fw

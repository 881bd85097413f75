#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorl::vault {

// The application identifier of the built-in context; it names this client's mount parent.
inline constexpr std::string_view kApplicationIdentifier = "com.velun.quorl";

// The account's image name: SHA-256 of the service's base URL, a line feed and the account's
// subject, as 64 lower-case hexadecimal digits. Another account or another service therefore
// always gets another image and another mount folder.
std::string image_name(std::string_view base_url, std::string_view sub);

// True for exactly 64 ASCII hexadecimal digits in either case: the names this client gives
// its mount folders.
bool looks_like_image_name(std::string_view name);

// Where this client keeps its images and mounts its volumes.
struct WorkspacePaths {
  std::filesystem::path images;        // <app data>/AccountVaults
  std::filesystem::path volumes;       // <home>/.quorl-volumes
  std::filesystem::path mount_parent;  // <home>/.quorl-volumes/<identifier>

  std::filesystem::path image(std::string_view name) const;         // <images>/<name>.sparsebundle
  std::filesystem::path mount_folder(std::string_view name) const;  // <mount parent>/<name>
  // "." + a new random UUID + ".sparsebundle": an image while it is being created.
  std::filesystem::path temporary_image() const;
};

WorkspacePaths workspace_paths(const std::filesystem::path& app_data_dir,
                               const std::filesystem::path& home_dir);

}  // namespace quorl::vault

/*
 * Maps an account to where its encrypted image and its mount folder live, deriving one hash name
 * per service and subject.
 */
#include "vault/workspace_paths.h"

#include <algorithm>

#include "support/sha256.h"
#include "support/uuid.h"

namespace quorl::vault {
namespace {

constexpr std::string_view kImageExtension = ".sparsebundle";

bool is_ascii_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::string image_name(std::string_view base_url, std::string_view sub) {
  std::string text(base_url);
  // The line feed keeps base URL and subject apart in the hashed text, so for example "ab" with
  // "c" and "a" with "bc" hash differently.
  text += '\n';
  text += sub;
  return sha256::hex(text);
}

bool looks_like_image_name(std::string_view name) {
  // Upper-case digits pass too, although image_name's output is described as lower-case.
  return name.size() == 64 && std::ranges::all_of(name, is_ascii_hex_digit);
}

std::filesystem::path WorkspacePaths::image(std::string_view name) const {
  return images / (std::string(name) + std::string(kImageExtension));
}

std::filesystem::path WorkspacePaths::mount_folder(std::string_view name) const {
  return mount_parent / std::string(name);
}

std::filesystem::path WorkspacePaths::temporary_image() const {
  // The leading dot means this name can never be a 64-digit name that image() builds, so a
  // half-made image never collides with a finished one.
  return images / ("." + uuid::format(uuid::random_v4()) + std::string(kImageExtension));
}

WorkspacePaths workspace_paths(const std::filesystem::path& app_data_dir,
                               const std::filesystem::path& home_dir) {
  auto volumes = home_dir / ".quorl-volumes";
  return {.images = app_data_dir / "AccountVaults",
          .volumes = volumes,
          .mount_parent = volumes / std::string(kApplicationIdentifier)};
}

}  // namespace quorl::vault

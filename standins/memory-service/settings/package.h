#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace memory_standin::settings {

// A backup package ("Cairn备份包", a ".cairnpkg" file): one JSON document
// {format: "cairn-package", version: 1, createdAt, project, libraries: [{name, category,
// files: [{path, size, sha256, modifiedAt, content (base64)}]}]}. Every file's digest is
// checked when the package is read, so a damaged package is refused instead of half imported.
struct PackageFile {
  std::string path;
  std::string bytes;
  std::string modified_at;
};
struct PackageLibrary {
  std::string name;
  std::string category;
  std::vector<PackageFile> files;
};
struct Package {
  std::string created_at;
  std::string project;
  std::vector<PackageLibrary> libraries;
};

inline constexpr std::string_view kPackageExtension = ".cairnpkg";

std::string package_text(const Package& package);
// Nothing when the text is not a package at all; refuses a damaged one.
std::optional<Package> read_package(std::string_view text);

}  // namespace memory_standin::settings

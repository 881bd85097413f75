/*
 * Writes a Package as one JSON text and reads it back. package_text stores each file's bytes
 * base64-encoded next to their size and SHA-256 digest. read_package decodes each file, recomputes
 * its digest and refuses the whole package at the first malformed library or file. Nothing partly
 * read is ever returned.
 */
#include "package.h"

#include <nlohmann/json.hpp>

#include "arguments.h"
#include "common.h"
#include "library_paths.h"
#include "support/base64.h"

namespace memory_standin::settings {
namespace {

constexpr std::string_view kFormat = "cairn-package";
constexpr const char* kDamaged = "资料包已损坏或不完整，没有导入任何内容。";

}  // namespace

std::string package_text(const Package& package) {
  json libraries = json::array();
  for (const auto& library : package.libraries) {
    json files = json::array();
    for (const auto& file : library.files)
      files.push_back({{"path", file.path},
                       {"size", file.bytes.size()},
                       {"sha256", bytes_sha256(file.bytes)},
                       {"modifiedAt", file.modified_at},
                       {"content", quorl::base64::encode(file.bytes)}});
    libraries.push_back({{"name", library.name}, {"category", library.category}, {"files", files}});
  }
  return json{{"format", kFormat},
              {"version", 1},
              {"createdAt", package.created_at},
              {"project", package.project},
              {"libraries", libraries}}
      .dump();
}

std::optional<Package> read_package(std::string_view text) {
  // Parsing is asked not to throw: bad JSON comes back as a discarded value and fails the object
  // check.
  json value = json::parse(text, nullptr, false);
  // Text that is not JSON, or lacks this format tag, answers nothing rather than refusing, so it
  // is not treated as a damaged package.
  if (!value.is_object() || value.value("format", "") != kFormat) return std::nullopt;
  // Any version other than 1, higher or lower, gets the too-new message; a missing version reads
  // as 0.
  if (value.value("version", 0) != 1) refuse("这个资料包的版本太新，请先更新 Quorl。");
  if (!value.contains("libraries") || !value["libraries"].is_array()) refuse(kDamaged);
  Package package{.created_at = value.value("createdAt", ""),
                  .project = value.value("project", "")};
  for (const auto& library : value["libraries"]) {
    if (!library.is_object() || !library.contains("files") || !library["files"].is_array())
      refuse(kDamaged);
    PackageLibrary read{.name = library.value("name", ""),
                        .category = library.value("category", "")};
    for (const auto& file : library["files"]) {
      if (!file.is_object()) refuse(kDamaged);
      // A path that clean_relative_path rejects, or that cleans to empty, counts as damage just
      // like a digest mismatch.
      auto path = clean_relative_path(file.value("path", ""));
      auto bytes = quorl::base64::decode(file.value("content", ""));
      if (!path || path->empty() || !bytes || bytes_sha256(*bytes) != file.value("sha256", ""))
        refuse(kDamaged);
      read.files.push_back(
          {.path = *path, .bytes = *bytes, .modified_at = file.value("modifiedAt", "")});
    }
    package.libraries.push_back(std::move(read));
  }
  return package;
}

}  // namespace memory_standin::settings

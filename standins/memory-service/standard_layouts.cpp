/*
 * Reads the layouts JSON embedded at build time, keyed by category, and returns a category's
 * folder names and its version. A category that is missing, or whose entry is not an object, gives
 * an empty list and version 0.
 */
#include "standard_layouts.h"

#include <nlohmann/json.hpp>

#include "json_file.h"
#include "standard_layouts_data.h"

namespace memory_standin {
namespace {

// Parsed once and never changed afterwards.
const json& layout_of(std::string_view category) {
  static const json layouts = json::parse(embedded::standard_layouts_json());
  static const json none = json::object();
  auto found = layouts.find(std::string(category));
  return found != layouts.end() && found->is_object() ? *found : none;
}

}  // namespace

std::vector<std::string> standard_folders(std::string_view category) {
  std::vector<std::string> folders;
  for (const auto& entry : array_member(layout_of(category), "folders"))
    folders.push_back(entry.value("folder", ""));
  return folders;
}

int layout_version(std::string_view category) {
  return layout_of(category).value("version", 0);
}

}  // namespace memory_standin

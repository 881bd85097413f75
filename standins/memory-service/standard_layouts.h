#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace memory_standin {

// The standard folders of a library category and the layout version they make, as the pages
// list them: both sides read memory-ui/src/settings/standard-layouts.json, which the build
// embeds here. "custom" (and any unknown category) has none, at version 0.
std::vector<std::string> standard_folders(std::string_view category);
int layout_version(std::string_view category);

}  // namespace memory_standin

#pragma once

#include <filesystem>
#include <string_view>

namespace memory_standin::settings {

namespace fs = std::filesystem;

// The folder an export package goes into must take a new file. It is tried before the export
// starts, so the user hears it at once rather than after the whole package was gathered.
void require_writable_folder(const fs::path& folder);

// Writes the package into its folder; a folder that no longer takes it is refused in the
// user's words, and no half-written file is left there.
void write_package_file(const fs::path& target, std::string_view text);

}  // namespace memory_standin::settings

#pragma once

#include <filesystem>
#include <string_view>

#include "framework/shared/preferred_languages.h"

namespace quorl::fw {

// $HOME, or the account's home folder from the user database when HOME is unset or empty.
std::filesystem::path home_folder(const EnvironmentLookup& lookup);

// $XDG_DATA_HOME (when absolute) or ~/.local/share, then the application identifier.
std::filesystem::path app_data_folder(const EnvironmentLookup& lookup, std::string_view identifier);

// The folder of the running executable; empty when the system cannot tell.
std::filesystem::path executable_folder();

// The bundle's resources: "Resources" beside the executable's folder (Contents/MacOS ->
// Contents/Resources).
std::filesystem::path resource_folder(const std::filesystem::path& executable_folder);

}  // namespace quorl::fw

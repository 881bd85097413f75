#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/context.h"
#include "support/result.h"

namespace quorl::embed {

// One entry of a manifest: the commands it allows and the commands it denies.
struct Permission {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
};

// The permissions of one framework module (or plug-in). A page calls a command of the module
// by its invoke name, `invoke_prefix` + command: "core:window|is_visible", "plugin:dialog|open".
struct Manifest {
  std::string identifier;  // "core:window", "dialog", "core" (the umbrella)
  std::string invoke_prefix;
  std::vector<std::string> commands;
  std::map<std::string, Permission, std::less<>> permissions;
  // Named sets ("default") of permission references: local names or "manifest:name".
  std::map<std::string, std::vector<std::string>, std::less<>> sets;
};

// What some windows' pages are granted, as permission references.
struct Capability {
  std::string identifier;
  std::vector<std::string> windows;
  std::vector<std::string> permissions;
};

// Reads a manifest and checks its rule: every command has "allow-" and "deny-" followed by the
// command's name with "_" written as "-", and permissions name only the module's commands.
[[nodiscard]] Result<Manifest> parse_manifest(const nlohmann::json& document);
// Reads a capability; only pages served by the application itself can be granted anything.
[[nodiscard]] Result<Capability> parse_capability(const nlohmann::json& document);

// Resolves every capability's references through the manifests into one grant per window and
// command, sorted and without repeats. A command that a capability both allows and denies is
// denied. An unknown reference or a set that includes itself is a failure.
[[nodiscard]] Result<std::vector<fw::Grant>> resolve_grants(
    std::span<const Manifest> manifests, std::span<const Capability> capabilities);

}  // namespace quorl::embed

#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "command_line.h"
#include "context.h"
#include "store.h"
#include "support/result.h"

// Small pieces the commands share: lookups with their messages, labels and folders.
namespace quorl::standin::commands {

// “name”, the way the answers quote a name.
std::string in_quotes(std::string_view name);

[[nodiscard]] Status require_options(const Arguments& arguments,
                                     std::initializer_list<std::string_view> options);

[[nodiscard]] Result<Node*> existing_node(Data& data, std::string_view id);
[[nodiscard]] Result<Environment*> existing_environment(Data& data, std::string_view id);
[[nodiscard]] Result<Platform*> existing_platform(Data& data, std::string_view id);
[[nodiscard]] Result<Channel*> existing_channel(Data& data, std::string_view id);

// A known region code; the message names the value that was given.
[[nodiscard]] Result<std::string> checked_region(std::string_view code);
std::string region_name(std::string_view code);
std::string kind_label(std::string_view kind);

bool is_running(const Context& context, std::string_view environment_id);

// Creates the environment's profile and session-record folders.
[[nodiscard]] Status prepare_environment_folders(const Workspace& workspace,
                                                 const std::string& environment_id);

// "12.34 MiB".
std::string mebibytes(std::int64_t bytes);

}  // namespace quorl::standin::commands

#pragma once

#include <string>
#include <string_view>

#include "core/core_state.h"
#include "support/result.h"

namespace quorl::core {

// Platforms, and the channels that link a platform to an environment. An empty `id` adds, any
// other edits. Values pass unchecked and untrimmed; the core program answers.

[[nodiscard]] Result<std::string> platform_save(const Core& core, std::string_view id,
                                                std::string_view name, std::string_view url);
[[nodiscard]] Result<std::string> platform_remove(const Core& core, std::string_view id);

struct ChannelFields {
  std::string id;
  std::string name;
  std::string platform;
  std::string environment;
  std::string note;
};
[[nodiscard]] Result<std::string> channel_save(const Core& core, const ChannelFields& channel);
[[nodiscard]] Result<std::string> channel_remove(const Core& core, std::string_view id);

}  // namespace quorl::core

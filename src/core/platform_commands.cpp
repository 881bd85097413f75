/*
 * Saves and removes platforms and channels by running the core program once per call; an empty
 * identifier turns a save into an add.
 */
#include "core/platform_commands.h"

#include <optional>
#include <vector>

#include "core/core_runner.h"

namespace quorl::core {
namespace {

using Words = std::vector<std::string>;

// "{subject}" "add", or "{subject}" "edit" ID when there is an identifier.
Words save_words(std::string_view subject, std::string_view id) {
  // Example: an empty id gives "platform add", while id "p7" gives "platform edit p7"; the options
  // follow in both cases.
  if (id.empty()) return {std::string(subject), "add"};
  return {std::string(subject), "edit", std::string(id)};
}

}  // namespace

Result<std::string> platform_save(const Core& core, std::string_view id, std::string_view name,
                                  std::string_view url) {
  Words words = save_words("platform", id);
  words.insert(words.end(), {"--name", std::string(name), "--url", std::string(url)});
  return run_core_program(core, std::move(words), std::nullopt);
}

Result<std::string> platform_remove(const Core& core, std::string_view id) {
  // Removal passes the identifier as given, including an empty one.
  return run_core_program(core, {"platform", "remove", std::string(id)}, std::nullopt);
}

Result<std::string> channel_save(const Core& core, const ChannelFields& channel) {
  Words words = save_words("channel", channel.id);
  // Every option is sent, even empty ones, so an empty note reaches the program as an empty word.
  words.insert(words.end(), {"--name", channel.name, "--platform", channel.platform, "--env",
                             channel.environment, "--note", channel.note});
  return run_core_program(core, std::move(words), std::nullopt);
}

Result<std::string> channel_remove(const Core& core, std::string_view id) {
  return run_core_program(core, {"channel", "remove", std::string(id)}, std::nullopt);
}

}  // namespace quorl::core

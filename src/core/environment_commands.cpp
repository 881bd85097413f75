/*
 * Turns environment requests into argument lists for the core program and runs it once per
 * request; only env_quick may pass data on standard input.
 */
#include "core/environment_commands.h"

#include <optional>
#include <vector>

#include "core/core_runner.h"
#include "support/text.h"

namespace quorl::core {

using Words = std::vector<std::string>;

Result<std::string> env_add(const Core& core, const EnvironmentFields& fields) {
  Words words{"env",    "add",       "--name",  fields.name,  "--region", fields.region,
              "--node", fields.node, "--scale", fields.scale, "--color",  fields.color};
  if (!fields.locale.empty()) words.insert(words.end(), {"--locale", fields.locale});
  if (!fields.window.empty()) words.insert(words.end(), {"--window", fields.window});
  return run_core_program(core, std::move(words), std::nullopt);
}

Result<std::string> env_edit(const Core& core, std::string_view id,
                             const EnvironmentFields& fields) {
  // Edit always sends --node, so an empty node is spelled "none" here rather than passed as an
  // empty word as env_add does.
  std::string node = fields.node.empty() ? std::string("none") : fields.node;
  return run_core_program(core,
                          {"env", "edit", std::string(id), "--name", fields.name, "--region",
                           fields.region, "--node", node, "--locale", fields.locale, "--window",
                           fields.window, "--scale", fields.scale, "--color", fields.color},
                          std::nullopt);
}

Result<std::string> env_copy(const Core& core, std::string_view id) {
  return run_core_program(core, {"env", "copy", std::string(id)}, std::nullopt);
}

Result<std::string> env_remove(const Core& core, std::string_view id) {
  return run_core_program(core, {"env", "remove", std::string(id)}, std::nullopt);
}

Result<std::string> env_quick(const Core& core, const QuickEnvironment& quick) {
  Words words{"env", "quick"};
  // A name made only of white space adds no --name option; a kept name is passed trimmed.
  if (auto name = text::trim(quick.name); !name.empty()) {
    words.insert(words.end(), {"--name", std::string(name)});
  }
  // One source only; the ones that lose are dropped without a word.
  std::optional<std::string> input;
  // Precedence example: with node "n1" and image "a.png" both set, only "--node n1" is passed.
  if (!quick.node.empty()) {
    words.insert(words.end(), {"--node", quick.node});
  } else if (!quick.image.empty()) {
    words.insert(words.end(), {"--qr", quick.image});
  } else {
    // With neither a node nor an image, the link is read from standard input through "-", even
    // when the trimmed link is empty; the runner then adds a line feed.
    words.insert(words.end(), {"--link", "-"});
    input = std::string(text::trim(quick.link));
  }
  return run_core_program(core, std::move(words), std::move(input));
}

}  // namespace quorl::core

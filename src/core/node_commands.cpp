/*
 * Builds argument lists for the core program's node commands and runs it once per call; passwords
 * and share links go on standard input behind a "-" argument rather than on the command line.
 */
#include "core/node_commands.h"

#include <optional>
#include <vector>

#include "core/core_runner.h"
#include "support/text.h"

namespace quorl::core {
namespace {

using Words = std::vector<std::string>;

// "node" "import" with the name (trimmed) and the region (as it came) when they say anything.
Words import_words(std::string_view name, std::string_view region) {
  // Shared by the link and QR imports; an empty region adds nothing, while a region of spaces is
  // passed as it came.
  Words words{"node", "import"};
  if (auto trimmed = text::trim(name); !trimmed.empty()) {
    words.insert(words.end(), {"--name", std::string(trimmed)});
  }
  if (!region.empty()) words.insert(words.end(), {"--region", std::string(region)});
  return words;
}

}  // namespace

Result<std::string> node_add(const Core& core, const NodeFields& node) {
  Words words{"node",   "add",     "--name", node.name, "--region", node.region,
              "--kind", node.kind, "--host", node.host, "--port",   node.port};
  std::optional<std::string> input;
  // The user name alone decides: without one the password is not passed at all.
  if (!node.username.empty()) {
    // Once a user name is given, the password is passed even when empty, so it then reaches
    // standard input as a bare line feed.
    words.insert(words.end(), {"--username", node.username, "--password", "-"});
    input = node.password;
  }
  return run_core_program(core, std::move(words), std::move(input));
}

Result<std::string> node_edit(const Core& core, std::string_view id, std::string_view name,
                              std::string_view region) {
  return run_core_program(core,
                          {"node", "edit", std::string(id), "--name", std::string(name), "--region",
                           std::string(region)},
                          std::nullopt);
}

Result<std::string> node_remove(const Core& core, std::string_view id) {
  return run_core_program(core, {"node", "remove", std::string(id)}, std::nullopt);
}

Result<std::string> node_auth(const Core& core, const NodeAuth& auth) {
  Words words{"node", "auth", auth.id};
  std::optional<std::string> input;
  // Modes compare exactly: "Password" or " none" falls through to the refusal, and no program is
  // started.
  if (auth.mode == "none") {
    words.emplace_back("--none");
  } else if (auth.mode == "password") {
    words.insert(words.end(), {"--username", auth.username, "--password", "-"});
    // The password value is not trimmed, unlike the link value below.
    input = auth.value;
  } else if (auth.mode == "link") {
    words.insert(words.end(), {"--link", "-"});
    input = std::string(text::trim(auth.value));
  } else if (auth.mode == "qr") {
    // A QR value is a picture path passed as a word, so nothing goes on standard input.
    words.insert(words.end(), {"--qr", auth.value});
  } else {
    return fail(kInvalidAuthMode);
  }
  return run_core_program(core, std::move(words), std::move(input));
}

Result<std::string> node_check(const Core& core, std::string_view id) {
  // Check is a top-level core command, not one under "node".
  return run_core_program(core, {"check", std::string(id)}, std::nullopt);
}

Result<std::string> node_import(const Core& core, std::string_view name, std::string_view region,
                                std::string_view link) {
  Words words = import_words(name, region);
  words.insert(words.end(), {"--link", "-"});
  // A trimmed link is always given, so the program gets a piped standard input here even for an
  // empty link.
  return run_core_program(core, std::move(words), std::string(text::trim(link)));
}

Result<std::string> node_import_qr(const Core& core, std::string_view name, std::string_view region,
                                   std::string_view image) {
  Words words = import_words(name, region);
  words.insert(words.end(), {"--qr", std::string(image)});
  return run_core_program(core, std::move(words), std::nullopt);
}

}  // namespace quorl::core

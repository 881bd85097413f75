/*
 * Maps command words to their argument shape and handler in one fixed table. find_command looks up
 * a command line by its first two words and then by its first word, and usage_text lists the table
 * in its own order.
 */
#include "command_table.h"

#include <array>

namespace quorl::standin {

namespace {

using namespace commands;

// The designated initializers must follow ArgumentShape's member order (positionals, options,
// flags). An empty shape accepts no words, so any extra word fails the positional count.
const std::array kCommands = {
    Command{"node add",
            {.options = {"--name", "--region", "--kind", "--host", "--port", "--username",
                         "--password"}},
            node_add},
    Command{"node edit", {.positionals = 1, .options = {"--name", "--region"}}, node_edit},
    Command{"node remove", {.positionals = 1}, node_remove},
    Command{"node auth",
            {.positionals = 1,
             .options = {"--username", "--password", "--link", "--qr"},
             .flags = {"--none"}},
            node_auth},
    Command{"node import", {.options = {"--name", "--region", "--link", "--qr"}}, node_import},
    Command{"check", {.positionals = 1}, node_check},
    Command{
        "env add",
        {.options = {"--name", "--region", "--node", "--scale", "--color", "--locale", "--window"}},
        env_add},
    Command{
        "env edit",
        {.positionals = 1,
         .options = {"--name", "--region", "--node", "--locale", "--window", "--scale", "--color"}},
        env_edit},
    Command{"env copy", {.positionals = 1}, env_copy},
    Command{"env remove", {.positionals = 1}, env_remove},
    Command{"env quick", {.options = {"--name", "--node", "--qr", "--link"}}, env_quick},
    Command{"platform add", {.options = {"--name", "--url"}}, platform_add},
    Command{"platform edit", {.positionals = 1, .options = {"--name", "--url"}}, platform_edit},
    Command{"platform remove", {.positionals = 1}, platform_remove},
    Command{"channel add", {.options = {"--name", "--platform", "--env", "--note"}}, channel_add},
    Command{"channel edit",
            {.positionals = 1, .options = {"--name", "--platform", "--env", "--note"}},
            channel_edit},
    Command{"channel remove", {.positionals = 1}, channel_remove},
    Command{"backup create", {.positionals = 1}, backup_create},
    Command{"backup archive", {.positionals = 1}, backup_archive},
    Command{"backup delete", {.positionals = 2}, backup_delete},
    Command{"backup import", {.positionals = 2}, backup_import},
    Command{"backup restore", {.positionals = 2}, backup_restore},
    Command{"backup export-encrypted", {.positionals = 3}, backup_export},
    Command{"core set", {.positionals = 1}, core_set},
    Command{"chrome prepare", {}, chrome_prepare},
    Command{"diagnostics export", {.positionals = 1}, diagnostics_export},
    Command{"state", {.flags = {"--json"}}, state_report},
    Command{"memory-profile", {.positionals = 2}, memory_profile},
};

}  // namespace

FoundCommand find_command(std::span<const std::string> words) {
  if (words.empty()) return {};
  // Example: "check abc" joins to "check abc", which names no command, so the second loop matches
  // "check" with word_count 1.
  const std::string two = words.size() >= 2 ? words[0] + " " + words[1] : std::string();
  for (const auto& command : kCommands) {
    // Every two-word entry is tried before any one-word entry, so a two-word match always wins.
    if (!two.empty() && command.words == two) return {&command, 2};
  }
  for (const auto& command : kCommands) {
    if (command.words == words[0]) return {&command, 1};
  }
  // A bare "node" or an unknown word finds nothing, because no entry is a single word of that
  // kind.
  return {};
}

std::string usage_text() {
  std::string text = "可用命令：";
  for (const auto& command : kCommands) {
    text += "\n  quorl ";
    text += command.words;
  }
  return text;
}

}  // namespace quorl::standin

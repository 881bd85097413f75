#pragma once

#include <span>
#include <string>
#include <string_view>

#include "command_line.h"
#include "commands/commands.h"

namespace quorl::standin {

using Handler = commands::Answer (*)(Context&, const Arguments&);

struct Command {
  std::string_view words;  // "node add", "check", …
  ArgumentShape shape;
  Handler handler;
};

struct FoundCommand {
  const Command* command = nullptr;
  std::size_t word_count = 0;  // how many words of the command line name it
};

// The command a command line names: its first two words, else its first word.
FoundCommand find_command(std::span<const std::string> words);

// One line per command, for the usage message.
std::string usage_text();

}  // namespace quorl::standin

#pragma once

#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/result.h"

namespace quorl::standin {

// The words a command takes after its command words.
struct ArgumentShape {
  std::size_t positionals = 0;
  // Options that take the next word as their value, whatever it holds (even "" or "--x").
  std::vector<std::string_view> options;
  // Options that stand alone.
  std::vector<std::string_view> flags;
};

class Arguments {
 public:
  std::vector<std::string> positionals;
  std::map<std::string, std::string, std::less<>> options;
  std::set<std::string, std::less<>> flags;

  bool has(std::string_view option) const { return options.contains(option); }
  bool has_flag(std::string_view flag) const { return flags.contains(flag); }
  // The option's value, or the empty text when it was not given.
  std::string value(std::string_view option) const {
    auto found = options.find(option);
    return found == options.end() ? std::string() : found->second;
  }
};

// Reads the words after the command words: an unknown option, a missing value, an option
// given twice or a wrong number of positional words is refused with a message.
[[nodiscard]] Result<Arguments> parse_arguments(std::span<const std::string> words,
                                                const ArgumentShape& shape);

}  // namespace quorl::standin

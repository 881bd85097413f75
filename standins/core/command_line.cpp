/*
 * Sorts the words into valued options, flags and positional words in one left-to-right pass, then
 * checks the positional count.
 */
#include "command_line.h"

#include <algorithm>

namespace quorl::standin {

namespace {

bool listed(const std::vector<std::string_view>& names, std::string_view word) {
  return std::find(names.begin(), names.end(), word) != names.end();
}

}  // namespace

Result<Arguments> parse_arguments(std::span<const std::string> words, const ArgumentShape& shape) {
  Arguments arguments;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Options are tested before flags, and the following word is taken as the value even when it
    // begins with "--".
    if (listed(shape.options, word)) {
      if (i + 1 >= words.size()) return fail("选项 " + word + " 缺少取值");
      if (!arguments.options.emplace(word, words[i + 1]).second) {
        return fail("选项 " + word + " 重复");
      }
      ++i;
    } else if (listed(shape.flags, word)) {
      if (!arguments.flags.insert(word).second) return fail("选项 " + word + " 重复");
    } else if (word.starts_with("--")) {
      return fail("未知选项 " + word);
    } else {
      arguments.positionals.push_back(word);
    }
  }
  // Example: with positionals 1, the words {"id", "--name", "A"} give positionals {"id"} and
  // name=A.
  if (arguments.positionals.size() != shape.positionals) {
    return fail("参数个数不对：需要 " + std::to_string(shape.positionals) + " 个，收到 " +
                std::to_string(arguments.positionals.size()) + " 个");
  }
  return arguments;
}

}  // namespace quorl::standin

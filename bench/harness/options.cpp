/*
 * Finds the first argument equal to the option's name and parses the argument after it as a count;
 * without any match the fallback is returned.
 */
#include "harness/options.h"

#include <charconv>
#include <string>

namespace quorl::bench {

Result<std::size_t> count_option(int argc, char** argv, std::string_view name,
                                 std::size_t fallback) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != name) continue;
    std::string_view text = i + 1 < argc ? argv[i + 1] : "";
    std::size_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A missing value, trailing text such as "5x", a sign, or zero all fail.
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
      return fail(std::string(name) + " needs a positive whole number");
    return value;
  }
  return fallback;
}

}  // namespace quorl::bench

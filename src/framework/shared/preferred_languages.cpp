/*
 * Turns the POSIX locale variables into language tags for the web view, in order and with repeats
 * removed.
 */
#include "framework/shared/preferred_languages.h"

#include <algorithm>

namespace quorl::fw {

std::string language_tag(std::string_view locale) {
  // "en_US@euro" is cut to "en_US", then becomes "en-US".
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return {};
  std::string tag(locale);
  std::ranges::replace(tag, '_', '-');
  return tag;
}

std::vector<std::string> preferred_languages(const EnvironmentLookup& lookup) {
  std::vector<std::string> languages;
  auto add = [&](std::string_view locale) {
    auto tag = language_tag(locale);
    if (!tag.empty() && std::ranges::find(languages, tag) == languages.end())
      languages.push_back(std::move(tag));
  };
  // LANGUAGE is read whenever it is set. For "fr:en_GB:" the empty entry after the last colon is
  // skipped, giving "fr" and "en-GB".
  if (const char* list = lookup("LANGUAGE")) {
    std::string_view rest(list);
    while (!rest.empty()) {
      auto end = rest.find(':');
      add(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = lookup(name);
    if (value && *value) {
      add(value);
      break;
    }
  }
  return languages;
}

}  // namespace quorl::fw

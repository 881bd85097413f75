/*
 * Checks how the preferred languages are read from the locale environment variables through an
 * injected lookup.
 */
#include "framework/shared/preferred_languages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace quorl::fw {
namespace {

TEST(PreferredLanguagesTest, FollowTheProcessLocale) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::vector<std::string> languages;
  };
  // LANGUAGE entries come first, then the first non-empty of LC_ALL, LC_MESSAGES and LANG.
  // Underscores become hyphens, the encoding and @modifier are dropped, and empty, duplicate, C
  // and POSIX entries are left out.
  const Case kCases[] = {
      {{{"LANGUAGE", "fr_FR:zh_CN"}, {"LANG", "en_US.UTF-8"}}, {"fr-FR", "zh-CN", "en-US"}},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "de_DE.UTF-8"}, {"LANG", "en_US"}}, {"de-DE"}},
      {{{"LC_ALL", "zh_TW.UTF-8"}, {"LANG", "en_US.UTF-8"}}, {"zh-TW"}},
      {{{"LANGUAGE", "zh_CN::zh_CN"}, {"LANG", "zh_CN.UTF-8"}}, {"zh-CN"}},
      {{{"LC_ALL", "sr_RS@latin"}}, {"sr-RS"}},
      {{{"LANG", "C.UTF-8"}}, {}},
      {{{"LANGUAGE", "C"}, {"LANG", "POSIX"}}, {}},
      {{}, {}},
  };
  for (const auto& c : kCases) {
    // Returns nullptr for names the case does not set, as getenv does.
    auto lookup = [&](const char* name) -> const char* {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    EXPECT_EQ(preferred_languages(lookup), c.languages);
  }
}

}  // namespace
}  // namespace quorl::fw

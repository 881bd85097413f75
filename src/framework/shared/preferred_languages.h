#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quorl::fw {

// Reads one environment variable; nullptr when it is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// "zh_CN.UTF-8@mod" -> "zh-CN"; the C and POSIX locales name no language (empty).
std::string language_tag(std::string_view locale);

// The process locale as the web view's preferred languages, most wanted first: every entry of
// LANGUAGE, then the first of LC_ALL, LC_MESSAGES and LANG that is set and not empty.
std::vector<std::string> preferred_languages(const EnvironmentLookup& lookup);

}  // namespace quorl::fw

/*
 * Turns command options into environment settings and checks them before writing them into an
 * Environment. settings_from copies the raw option values, marking locale and window as given only
 * when their options are present. apply_settings validates name, region, node, scale, color
 * scheme, locale and window in that order. It assigns the fields only after every check passes, so
 * a failed call leaves the record unchanged.
 */
#include "commands/environment_settings.h"

#include <array>
#include <charconv>

#include "commands/common.h"
#include "regions.h"
#include "validation.h"

namespace quorl::standin::commands {

namespace {

// Accepted --scale values: system or one of these percentages.
constexpr std::array<std::string_view, 7> kScales = {"system", "100", "125", "150",
                                                     "200",    "300", "400"};
constexpr std::array<std::string_view, 3> kColorSchemes = {"system", "light", "dark"};

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& values, std::string_view value) {
  for (auto each : values) {
    if (each == value) return true;
  }
  return false;
}

// A language tag such as "en-US": letters, digits and hyphens, beginning with a letter.
bool is_locale(std::string_view value) {
  // The length must be 2 to 35, and only the first character must be a letter, so "e1" passes and
  // "1en" fails.
  if (value.size() < 2 || value.size() > 35) return false;
  const char first = value.front();
  if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z'))) return false;
  return value.find_first_not_of(
             "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-") ==
         std::string_view::npos;
}

// 3 or 4 digits without a leading zero, as the page's form asks.
std::optional<int> window_side(std::string_view digits) {
  // Three or four digits with no leading zero gives 100 to 9999. This check means from_chars
  // always succeeds.
  if (digits.size() < 3 || digits.size() > 4 || digits.front() == '0' ||
      digits.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return value;
}

Status apply_window(std::string_view window, Environment& environment) {
  // Splits at the first lowercase x: "1280x800" gives 1280 and 800, while "1280X800" and
  // "1280x800x2" both fail.
  const auto x = window.find('x');
  const auto width = x == std::string_view::npos ? std::nullopt : window_side(window.substr(0, x));
  const auto height =
      x == std::string_view::npos ? std::nullopt : window_side(window.substr(x + 1));
  if (!width || !height) return fail("窗口大小须为“宽x高”，各 3 至 4 位数字，例如 1280x800");
  // Both sides are written only after both are valid.
  environment.window_width = *width;
  environment.window_height = *height;
  return {};
}

}  // namespace

EnvironmentSettings settings_from(const Arguments& arguments) {
  EnvironmentSettings settings{
      .name = arguments.value("--name"),
      .region = arguments.value("--region"),
      .node = arguments.value("--node"),
      .scale = arguments.value("--scale"),
      .color = arguments.value("--color"),
  };
  if (arguments.has("--locale")) settings.locale = arguments.value("--locale");
  if (arguments.has("--window")) settings.window = arguments.value("--window");
  return settings;
}

Status apply_settings(const Data& data, const EnvironmentSettings& settings,
                      Environment& environment) {
  auto name = checked_name(settings.name, 80, "环境名称");
  if (!name) return fail(name.error());
  const auto* region = find_region(settings.region);
  if (region == nullptr) return fail("地区无效：" + settings.region);

  std::string node_id;
  // An empty node or the word none leaves the environment with no node.
  if (!settings.node.empty() && settings.node != "none") {
    const Node* node = nullptr;
    // With duplicate ids, the last match wins.
    for (const auto& each : data.nodes) {
      if (each.id == settings.node) node = &each;
    }
    if (node == nullptr) return fail("找不到节点：" + settings.node);
    // The node must belong to the region being set.
    if (node->region != region->code) {
      return fail("节点" + in_quotes(node->name) + "属于" + region_name(node->region) +
                  "，请为环境选择同地区的网络节点");
    }
    node_id = node->id;
  }
  if (!one_of(kScales, settings.scale)) return fail("显示比例无效：" + settings.scale);
  if (!one_of(kColorSchemes, settings.color)) return fail("配色偏好无效：" + settings.color);

  // The region's default locale applies unless a non-empty locale is given.
  std::string locale(region->default_locale);
  if (settings.locale && !settings.locale->empty()) {
    if (!is_locale(*settings.locale)) return fail("网页语言代码无效：" + *settings.locale);
    locale = *settings.locale;
  }
  // Window is the last check, so its failure still leaves the environment untouched. When --window
  // is absent, the stored size is kept.
  if (settings.window) QUORL_TRY(apply_window(*settings.window, environment));

  environment.name = std::move(*name);
  environment.region = std::string(region->code);
  environment.node_id = std::move(node_id);
  environment.locale = std::move(locale);
  environment.device_scale = settings.scale;
  environment.color_scheme = settings.color;
  return {};
}

}  // namespace quorl::standin::commands

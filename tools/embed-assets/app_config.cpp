/*
 * Turns the application's configuration JSON into the framework Config and PackageInfo that make
 * up an AppConfig. parse_app_config reads every member first, from the top level and from the
 * "package" and "security" objects, and then reports the first failure in a fixed order, so the
 * message names one problem. parse_windows hands each entry of "windows" to parse_window, which
 * checks the label and the minimum size. The version text is split into three numbers last,
 * straight into the finished package.
 */
#include "app_config.h"

#include <charconv>

#include "json_fields.h"

namespace quorl::embed {

namespace {

// Starts every error message, so a failure says which input it came from.
constexpr std::string_view kWhere = "application configuration";

// "major.minor.patch", each a plain decimal number.
[[nodiscard]] Status parse_version(std::string_view text, fw::PackageInfo& package) {
  int* parts[] = {&package.major, &package.minor, &package.patch};
  const char* at = text.data();
  const char* end = text.data() + text.size();
  for (size_t i = 0; i < 3; ++i) {
    // The dot is consumed only after at is known not to be the end.
    if (i > 0 && (at == end || *at++ != '.')) break;
    // from_chars would accept a leading minus for int, so a digit is required first.
    if (at == end || *at < '0' || *at > '9') break;
    auto [next, error] = std::from_chars(at, end, *parts[i]);
    if (error != std::errc() || next == at) break;
    at = next;
    // Success only when the patch number ends the text exactly.
    if (i == 2 && at == end) return {};
  }
  return fail(std::string(kWhere) + ": version \"" + std::string(text) +
              "\" is not major.minor.patch");
}

// All members are read before any is checked. Text failures are reported before size failures,
// each in member order. A minimum above the size, such as min_width 800 against width 640, is
// refused.
[[nodiscard]] Result<fw::WindowConfig> parse_window(const json& window) {
  const std::string where = std::string(kWhere) + ", window";
  fw::WindowConfig config;
  auto label = text_member(window, "label", where);
  auto title = text_member(window, "title", where);
  auto url = text_member(window, "url", where);
  auto width = size_member(window, "width", where);
  auto height = size_member(window, "height", where);
  auto min_width = size_member(window, "min_width", where);
  auto min_height = size_member(window, "min_height", where);
  for (const auto* failed : {&label, &title, &url})
    if (!*failed) return fail(failed->error());
  for (const auto* failed : {&width, &height, &min_width, &min_height})
    if (!*failed) return fail(failed->error());
  // The label must be non-empty because it names the window in later messages.
  if (label->empty()) return fail(where + ": \"label\" must not be empty");
  if (*min_width > *width || *min_height > *height)
    return fail(where + " " + *label + ": the minimum size exceeds the size");
  return fw::WindowConfig{.label = *label,
                          .title = *title,
                          .url = *url,
                          .width = *width,
                          .height = *height,
                          .min_width = *min_width,
                          .min_height = *min_height};
}

// "windows" must be a non-empty array; the first window that fails stops the list.
[[nodiscard]] Result<std::vector<fw::WindowConfig>> parse_windows(const json& document) {
  auto found = document.find("windows");
  if (found == document.end() || !found->is_array() || found->empty())
    return fail(std::string(kWhere) + ": \"windows\" must be a list of at least one window");
  std::vector<fw::WindowConfig> windows;
  for (const json& window : *found) {
    auto config = parse_window(window);
    if (!config) return fail(config.error());
    windows.push_back(std::move(*config));
  }
  return windows;
}

}  // namespace

Result<AppConfig> parse_app_config(const json& document) {
  if (!document.is_object()) return fail(std::string(kWhere) + " must be a JSON object");
  auto product = text_member(document, "product", kWhere);
  auto version = text_member(document, "version", kWhere);
  auto identifier = text_member(document, "identifier", kWhere);
  // A missing "package" becomes an empty object, so its members then fail as missing, with ",
  // package" in the message.
  const json package = document.value("package", json::object());
  auto package_name = text_member(package, "name", std::string(kWhere) + ", package");
  auto description = text_member(package, "description", std::string(kWhere) + ", package");
  const json security = document.value("security", json::object());
  auto policy =
      text_member(security, "content_security_policy", std::string(kWhere) + ", security");
  auto asset_protocol = flag_member(security, "asset_protocol", std::string(kWhere) + ", security");
  auto global_page_api = flag_member(document, "global_page_api", kWhere);
  auto icons = text_list_member(document, "bundle_icons", kWhere);
  auto windows = parse_windows(document);
  // Failures are reported in this order, so only the first problem found is named.
  for (const auto* failed : {&product, &version, &identifier, &package_name, &description, &policy})
    if (!*failed) return fail(failed->error());
  if (!asset_protocol) return fail(asset_protocol.error());
  if (!global_page_api) return fail(global_page_api.error());
  if (!icons) return fail(icons.error());
  if (!windows) return fail(windows.error());

  // The product name fills both product_name and package.name, while the package's own "name"
  // becomes crate_name.
  AppConfig result{
      .config = {.product_name = *product,
                 .version = *version,
                 .identifier = *identifier,
                 .windows = std::move(*windows),
                 .content_security_policy = *policy,
                 .asset_protocol_enabled = *asset_protocol,
                 .global_page_api = *global_page_api,
                 .bundle_icons = std::move(*icons)},
      .package = {.name = *product, .description = *description, .crate_name = *package_name},
  };
  // parse_version writes the three numbers into result.package, so it runs once the result exists.
  QUORL_TRY(parse_version(*version, result.package));
  return result;
}

}  // namespace quorl::embed

/*
 * Reads the options of the open-file dialog from a page's JSON arguments, and shapes the chosen
 * paths into the page's reply. Each member is optional, and null counts as absent. A member of the
 * wrong type turns the whole call into an error that names the member and the type it needs. Other
 * members are ignored.
 */
#include "framework/shared/dialog_options.h"

namespace quorl::fw {
namespace {

using json = nlohmann::json;

std::unexpected<std::string> invalid(std::string_view member, std::string_view expected) {
  return fail("invalid args `options` for command `plugin:dialog|open`: `" + std::string(member) +
              "` must be " + std::string(expected));
}

// Members left out or null keep their defaults.
const json* present(const json& options, const char* member) {
  auto found = options.find(member);
  // Treating null as absent lets a page send {"title": null} and keep the default title.
  return found == options.end() || found->is_null() ? nullptr : &*found;
}

Result<std::vector<FileFilter>> parse_filters(const json& filters) {
  if (!filters.is_array()) return invalid("filters", "a list");
  std::vector<FileFilter> parsed;
  for (const auto& filter : filters) {
    // Every entry must be an object. Within it, a missing name stays empty and missing extensions
    // stay an empty list.
    if (!filter.is_object()) return invalid("filters", "a list of {name, extensions}");
    FileFilter entry;
    if (const json* name = present(filter, "name")) {
      if (!name->is_string()) return invalid("filters.name", "a string");
      entry.name = name->get<std::string>();
    }
    if (const json* extensions = present(filter, "extensions")) {
      if (!extensions->is_array()) return invalid("filters.extensions", "a list of strings");
      for (const auto& extension : *extensions) {
        if (!extension.is_string()) return invalid("filters.extensions", "a list of strings");
        entry.extensions.push_back(extension.get<std::string>());
      }
    }
    parsed.push_back(std::move(entry));
  }
  return parsed;
}

}  // namespace

Result<OpenOptions> parse_open_options(const json& args) {
  OpenOptions parsed;
  // Arguments that are not an object, or that have no options, are not an error: the dialog opens
  // with the defaults, which pick one file.
  if (!args.is_object()) return parsed;
  const json* options = present(args, "options");
  if (!options) return parsed;
  if (!options->is_object()) return invalid("options", "an object");

  if (const json* directory = present(*options, "directory")) {
    if (!directory->is_boolean()) return invalid("directory", "true or false");
    parsed.kind = directory->get<bool>() ? PickKind::Folder : PickKind::File;
  }
  if (const json* multiple = present(*options, "multiple")) {
    if (!multiple->is_boolean()) return invalid("multiple", "true or false");
    parsed.count = multiple->get<bool>() ? PickCount::Many : PickCount::One;
  }
  if (const json* title = present(*options, "title")) {
    if (!title->is_string()) return invalid("title", "a string");
    parsed.title = title->get<std::string>();
  }
  if (const json* default_path = present(*options, "defaultPath")) {
    if (!default_path->is_string()) return invalid("defaultPath", "a string");
    // An empty defaultPath leaves default_path unset, the same as leaving the member out.
    if (!default_path->get_ref<const std::string&>().empty())
      parsed.default_path = std::filesystem::path(default_path->get<std::string>());
  }
  if (const json* filters = present(*options, "filters")) {
    auto parsed_filters = QUORL_TRY(parse_filters(*filters));
    parsed.filters = std::move(parsed_filters);
  }
  return parsed;
}

json picked_paths_reply(const std::vector<std::string>& paths, PickCount count) {
  if (paths.empty()) return nullptr;
  // In One mode only the first path is sent, as a string, even when more paths were passed in;
  // Many sends all of them as a list.
  if (count == PickCount::One) return paths.front();
  return paths;
}

}  // namespace quorl::fw

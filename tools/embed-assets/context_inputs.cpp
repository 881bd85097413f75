/*
 * load_context gathers everything the client's context is built from. It reads and checks the
 * configuration file, then every ".json" in the manifest and capability folders. The two lists go
 * to resolve_grants, and the first PNG bundle icon is decoded as the window icon. Files are read
 * in sorted path order and the first failure stops the load, prefixed with the file it came from.
 */
#include "context_inputs.h"

#include <algorithm>
#include <system_error>

#include "app_config.h"
#include "file_bytes.h"
#include "json_fields.h"
#include "permissions.h"
#include "png_icon.h"

namespace quorl::embed {

namespace {

namespace fs = std::filesystem;

// Uses the error_code overloads so a folder that cannot be read ends in a message rather than an
// exception. Only direct entries with the exact extension ".json" count. Sorting makes the result
// independent of directory order.
[[nodiscard]] Result<std::vector<fs::path>> json_files(const fs::path& folder) {
  std::error_code error;
  std::vector<fs::path> files;
  for (fs::directory_iterator each(folder, error), end; !error && each != end;
       each.increment(error))
    if (each->path().extension() == ".json") files.push_back(each->path());
  if (error) return fail("cannot read the folder " + folder.string() + ": " + error.message());
  std::ranges::sort(files);
  return files;
}

[[nodiscard]] Result<json> read_json(const fs::path& file) {
  auto text = read_file(file);
  if (!text) return fail(text.error());
  return parse_json(*text, file.string());
}

// Parses each file with parse; a failure is prefixed with the file's path so the message names the
// broken file.
template <class T, class Parse>
[[nodiscard]] Result<std::vector<T>> read_all(const fs::path& folder, Parse parse) {
  auto files = json_files(folder);
  if (!files) return fail(files.error());
  std::vector<T> items;
  for (const fs::path& file : *files) {
    auto document = read_json(file);
    if (!document) return fail(document.error());
    auto item = parse(*document);
    if (!item) return fail(file.string() + ": " + item.error());
    items.push_back(std::move(*item));
  }
  return items;
}

// The icon path is relative to root; a bundle with no ".png" among its icons fails before any file
// is read.
[[nodiscard]] Result<fw::Icon> window_icon(const fw::Config& config, const fs::path& root) {
  auto png = std::ranges::find_if(config.bundle_icons,
                                  [](const std::string& icon) { return icon.ends_with(".png"); });
  if (png == config.bundle_icons.end()) return fail("no bundle icon is a PNG");
  auto bytes = read_file(root / *png);
  if (!bytes) return fail(bytes.error());
  auto icon = decode_png_rgba(*bytes);
  if (!icon) return fail(*png + ": " + icon.error());
  return icon;
}

}  // namespace

// Manifests are read before capabilities because resolve_grants needs both lists complete.
Result<ContextData> load_context(const ContextInputs& inputs) {
  auto document = read_json(inputs.config_file);
  if (!document) return fail(document.error());
  auto config = parse_app_config(*document);
  if (!config) return fail(inputs.config_file.string() + ": " + config.error());
  auto manifests = read_all<Manifest>(inputs.manifests_folder, parse_manifest);
  if (!manifests) return fail(manifests.error());
  auto capabilities = read_all<Capability>(inputs.capabilities_folder, parse_capability);
  if (!capabilities) return fail(capabilities.error());
  auto grants = resolve_grants(*manifests, *capabilities);
  if (!grants) return fail(grants.error());
  auto icon = window_icon(config->config, inputs.project_root);
  if (!icon) return fail(icon.error());
  return ContextData{.config = std::move(config->config),
                     .package = std::move(config->package),
                     .window_icon = std::move(*icon),
                     .grants = std::move(*grants)};
}

}  // namespace quorl::embed

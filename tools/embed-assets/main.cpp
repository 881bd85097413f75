// Build-time generator of the client's embedded data:
//   embed-assets assets --root DIR [--extra DIR PREFIX]... --function NAME --output FILE
//   embed-assets context --config FILE --capabilities DIR --manifests DIR --project-root DIR
//                        --output FILE
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "asset_bundle.h"
#include "asset_source.h"
#include "context_inputs.h"
#include "file_bytes.h"

namespace quorl::embed {
namespace {

// Parsed command line: each "--name value" pair keyed by the name without its dashes, and the
// --extra folders in the order given.
struct Arguments {
  std::map<std::string, std::string> options;
  std::vector<AssetRoot> extra_roots;
};

// Starts at argv[2] because argv[1] is the mode. A repeated option keeps its last value, and
// "--extra DIR PREFIX" takes two values and may repeat. Example: "assets --root web --output
// out.cpp" gives options root=web and output=out.cpp.
[[nodiscard]] Result<Arguments> parse_arguments(int argc, char** argv) {
  Arguments arguments;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--extra") {
      if (i + 2 >= argc) return fail("--extra needs a folder and a key prefix");
      arguments.extra_roots.push_back({.folder = argv[i + 1], .key_prefix = argv[i + 2]});
      i += 2;
      continue;
    }
    // A name without "--" is rejected, and so is a final option with no value after it.
    if (!name.starts_with("--") || i + 1 >= argc) return fail("unexpected argument " + name);
    arguments.options[name.substr(2)] = argv[++i];
  }
  return arguments;
}

[[nodiscard]] Result<std::string> option(const Arguments& arguments, const std::string& name) {
  auto found = arguments.options.find(name);
  if (found == arguments.options.end()) return fail("missing --" + name);
  return found->second;
}

[[nodiscard]] Result<std::string> assets_source(const Arguments& arguments) {
  auto root = option(arguments, "root");
  auto function = option(arguments, "function");
  if (!root) return fail(root.error());
  if (!function) return fail(function.error());
  // The --root folder comes first, with an empty key prefix, ahead of the extra roots.
  std::vector<AssetRoot> roots{{.folder = *root}};
  roots.insert(roots.end(), arguments.extra_roots.begin(), arguments.extra_roots.end());
  auto bundle = pack_assets(roots);
  if (!bundle) return fail(bundle.error());
  return asset_table_source(*bundle, *function);
}

[[nodiscard]] Result<std::string> context_data_source(const Arguments& arguments) {
  ContextInputs inputs;
  // Each required option is copied into its ContextInputs field, and the first missing one ends
  // the run.
  const std::pair<const char*, std::filesystem::path*> fields[] = {
      {"config", &inputs.config_file},
      {"capabilities", &inputs.capabilities_folder},
      {"manifests", &inputs.manifests_folder},
      {"project-root", &inputs.project_root}};
  for (auto [name, field] : fields) {
    auto value = option(arguments, name);
    if (!value) return fail(value.error());
    *field = *value;
  }
  auto data = load_context(inputs);
  if (!data) return fail(data.error());
  return context_source(*data);
}

[[nodiscard]] Status run(int argc, char** argv) {
  if (argc < 2) return fail("usage: embed-assets assets|context --output FILE ...");
  auto arguments = parse_arguments(argc, argv);
  if (!arguments) return fail(arguments.error());
  // --output is required in both modes and is checked before the mode itself, so a bad mode with
  // no --output reports the missing output.
  auto output = option(*arguments, "output");
  if (!output) return fail(output.error());
  const std::string mode = argv[1];
  Result<std::string> source = mode == "assets"    ? assets_source(*arguments)
                               : mode == "context" ? context_data_source(*arguments)
                                                   : fail("unknown mode " + mode);
  if (!source) return fail(source.error());
  return write_file(*output, *source);
}

}  // namespace
}  // namespace quorl::embed

int main(int argc, char** argv) {
  // Any failure prints one line on stderr and exits with status 1.
  if (auto status = quorl::embed::run(argc, argv); !status) {
    std::fprintf(stderr, "embed-assets: %s\n", status.error().c_str());
    return 1;
  }
  return 0;
}

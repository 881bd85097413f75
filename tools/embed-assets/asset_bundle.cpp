/*
 * pack_assets reads every collected source file and hashes each ".js" file whole and each inline
 * script of each ".html" file. It compresses every file into one Brotli stream kept with its
 * original size. The first read or compression failure stops the packing, and the script hashes
 * are sorted at the end.
 */
#include "asset_bundle.h"

#include <algorithm>

#include "brotli_pack.h"
#include "file_bytes.h"
#include "inline_scripts.h"
#include "script_source.h"

namespace quorl::embed {

namespace {

bool has_extension(std::string_view key, std::string_view extension) {
  // Compares the exact ending, so ".JS" is not ".js".
  return key.ends_with(extension);
}

std::vector<std::string> inline_hashes(std::string_view html) {
  std::vector<std::string> hashes;
  for (const std::string& script : inline_scripts(html)) hashes.push_back(sha256_source(script));
  return hashes;
}

}  // namespace

Result<AssetBundle> pack_assets(std::span<const AssetRoot> roots) {
  auto files = collect_source_files(roots);
  if (!files) return fail(files.error());
  AssetBundle bundle;
  for (const SourceFile& file : *files) {
    auto bytes = read_file(file.path);
    if (!bytes) return fail(bytes.error());
    // The hash is taken over the raw bytes, before compression.
    if (has_extension(file.key, ".js")) bundle.script_hashes.push_back(sha256_source(*bytes));
    if (has_extension(file.key, ".html"))
      bundle.page_inline_hashes[file.key] = inline_hashes(*bytes);
    auto stored = brotli_compress(*bytes);
    if (!stored) return fail(file.path.string() + ": " + stored.error());
    bundle.assets.push_back(
        {.key = file.key, .stored = std::move(*stored), .unpacked_size = bytes->size()});
  }
  std::ranges::sort(bundle.script_hashes);
  return bundle;
}

}  // namespace quorl::embed

/*
 * Parses the disk-image tool's property-list status report with libplist and decides whether a
 * given encrypted image is mounted at a given folder. image_listed_at walks the root dictionary's
 * "images" array. An entry matches when it is a dictionary whose "image-path" equals the image,
 * whose "image-encrypted" is true and whose "system-entities" include an entity with that
 * "mount-point". image_attached_at only fetches the report and hands it to the parser.
 */
#include "vault/image_status.h"

#include <plist/plist.h>

#include <cstdint>
#include <limits>
#include <memory>

#include "vault/disk_image_tool.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// Every lookup passes through this null and type check, so a missing key or a value of the wrong
// type counts as no match rather than a failure.
bool has_type(plist_t node, plist_type type) {
  return node && plist_get_node_type(node) == type;
}

bool is_string_equal_to(plist_t node, std::string_view expected) {
  if (!has_type(node, PLIST_STRING)) return false;
  std::uint64_t length = 0;
  const char* text = plist_get_string_ptr(node, &length);
  return text && std::string_view(text, length) == expected;
}

bool is_true(plist_t node) {
  return has_type(node, PLIST_BOOLEAN) && plist_bool_val_is_true(node);
}

bool mounted_at(plist_t image, std::string_view folder) {
  plist_t entities = plist_dict_get_item(image, "system-entities");
  if (!has_type(entities, PLIST_ARRAY)) return false;
  for (std::uint32_t i = 0, n = plist_array_get_size(entities); i < n; ++i) {
    plist_t entity = plist_array_get_item(entities, i);
    if (has_type(entity, PLIST_DICT) &&
        is_string_equal_to(plist_dict_get_item(entity, "mount-point"), folder))
      return true;
  }
  return false;
}

bool is_the_image(plist_t image, std::string_view image_path, std::string_view folder) {
  return has_type(image, PLIST_DICT) &&
         is_string_equal_to(plist_dict_get_item(image, "image-path"), image_path) &&
         is_true(plist_dict_get_item(image, "image-encrypted")) && mounted_at(image, folder);
}

}  // namespace

Result<Attached> image_listed_at(std::string_view report, const std::filesystem::path& image,
                                 const std::filesystem::path& folder) {
  // plist_from_memory takes a 32-bit length, so an empty report or a larger one is refused before
  // the cast.
  if (report.empty() || report.size() > std::numeric_limits<std::uint32_t>::max())
    return fail(volume::kNoWorkspace);
  plist_t parsed = nullptr;
  plist_from_memory(report.data(), static_cast<std::uint32_t>(report.size()), &parsed);
  // The parsed tree is freed on every return; the item pointers read from it are only borrowed.
  Plist root(parsed);
  if (!has_type(root.get(), PLIST_DICT)) return fail(volume::kNoWorkspace);
  plist_t images = plist_dict_get_item(root.get(), "images");
  if (!has_type(images, PLIST_ARRAY)) return fail(volume::kNoWorkspace);
  for (std::uint32_t i = 0, n = plist_array_get_size(images); i < n; ++i) {
    // Paths compare as exact native bytes with no normalisation, so "/a/b" and "/a//b" do not
    // match.
    if (is_the_image(plist_array_get_item(images, i), image.native(), folder.native()))
      return Attached::Yes;
  }
  return Attached::No;
}

Result<Attached> image_attached_at(const std::filesystem::path& image,
                                   const std::filesystem::path& folder) {
  auto report = QUORL_TRY(read_status_report());
  return image_listed_at(report, image, folder);
}

}  // namespace quorl::vault

/*
 * Builds the property list that `info -plist` prints from the attached images and serialises it
 * with libplist as XML or binary. report_root picks the root's shape from the report form,
 * image_entry builds one image dictionary, and serialise turns the tree into bytes and frees
 * libplist's buffer. The Plist owner frees the whole tree after status_report has serialised it.
 * The Garbage form skips libplist and returns fixed text.
 */
#include "status_report.h"

#include <plist/plist.h>

#include <memory>

namespace quorl::disk_image {
namespace {

// Deleter for Plist: freeing a root node frees its whole tree, so only the outermost node of a
// report needs an owner.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using Plist = std::unique_ptr<void, PlistFree>;

// The set and append calls take over the nodes passed in, so entity and entities stay raw and only
// the outer dictionary is owned here.
Plist image_entry(const MountEntry& image, bool encrypted) {
  plist_t entity = plist_new_dict();
  plist_dict_set_item(entity, "mount-point", plist_new_string(image.mount_point.c_str()));
  plist_t entities = plist_new_array();
  plist_array_append_item(entities, entity);

  Plist entry(plist_new_dict());
  plist_dict_set_item(entry.get(), "image-path", plist_new_string(image.source.c_str()));
  plist_dict_set_item(entry.get(), "image-encrypted", plist_new_bool(encrypted ? 1 : 0));
  plist_dict_set_item(entry.get(), "system-entities", entities);
  return entry;
}

// ArrayRoot gives an empty array and NoImages a dictionary without "images". EmptyImages gives an
// empty "images" array, and every other form lists each image. Only Unencrypted marks images as
// not encrypted.
Plist report_root(const std::vector<MountEntry>& images, ReportForm form) {
  if (form == ReportForm::ArrayRoot) return Plist(plist_new_array());
  Plist root(plist_new_dict());
  if (form == ReportForm::NoImages) return root;
  plist_t list = plist_new_array();
  if (form != ReportForm::EmptyImages) {
    for (const auto& image : images)
      plist_array_append_item(list, image_entry(image, form != ReportForm::Unencrypted).release());
  }
  plist_dict_set_item(root.get(), "images", list);
  return root;
}

// Only the Binary form uses the binary encoder; every other form that reaches here is written as
// XML.
std::string serialise(plist_t root, ReportForm form) {
  char* bytes = nullptr;
  uint32_t length = 0;
  if (form == ReportForm::Binary) {
    plist_to_bin(root, &bytes, &length);
  } else {
    plist_to_xml(root, &bytes, &length);
  }
  // The length is passed because binary output can hold NUL bytes; a null buffer becomes an empty
  // string.
  std::string text(bytes ? bytes : "", bytes ? length : 0);
  if (form == ReportForm::Binary) {
    plist_to_bin_free(bytes);
  } else {
    plist_to_xml_free(bytes);
  }
  return text;
}

}  // namespace

std::string status_report(const std::vector<MountEntry>& images, ReportForm form) {
  // Returned before any tree is built, so clients get text that does not parse.
  if (form == ReportForm::Garbage) return "this is not a property list\n";
  return serialise(report_root(images, form).get(), form);
}

}  // namespace quorl::disk_image

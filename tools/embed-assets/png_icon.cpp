/*
 * Decodes PNG bytes through libpng's simplified API into an Icon of 8-bit RGBA pixels, freeing
 * libpng's state through a unique_ptr deleter on every return.
 */
#include "png_icon.h"

#include <png.h>

#include <memory>

namespace quorl::embed {

namespace {

struct ImageFree {
  void operator()(png_image* image) const { png_image_free(image); }
};

}  // namespace

Result<fw::Icon> decode_png_rgba(std::string_view png) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // png_image_free releases libpng's read state on every path out, success or failure.
  std::unique_ptr<png_image, ImageFree> release(&image);
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size()))
    return fail(std::string("not a readable PNG: ") + image.message);
  // Setting the format after begin_read asks libpng to convert any input to RGBA, and
  // PNG_IMAGE_SIZE then sizes the buffer: a 16x16 image gives 1024 bytes.
  image.format = PNG_FORMAT_RGBA;
  fw::Icon icon{.width = static_cast<int>(image.width), .height = static_cast<int>(image.height)};
  icon.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, icon.rgba.data(), 0, nullptr))
    return fail(std::string("cannot decode the PNG: ") + image.message);
  return icon;
}

}  // namespace quorl::embed

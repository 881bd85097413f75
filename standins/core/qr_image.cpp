/*
 * Reads the text of one QR code from a picture file. The image and QR decoding libraries are
 * opened at run time and their functions gathered into a Decoders table, whose release functions
 * also back the smart-pointer deleters. read_qr_text checks the file's size, loads it into a
 * pixbuf, checks its pixel format and sides, turns it into one grey byte per pixel and has the
 * scanner look only for QR codes; exactly one code must be found.
 */
#include "qr_image.h"

#include <dlfcn.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <zbar.h>

#include <memory>
#include <vector>

namespace quorl::standin {

namespace {

// Pictures of one QR code are small; a larger file is refused before it is decoded.
constexpr std::uintmax_t kLargestPicture = 32 * 1024 * 1024;
// Largest accepted width or height in pixels; it caps the grey buffer at 8192 × 8192 = 67,108,864
// bytes.
constexpr int kLargestSide = 8192;

// The image loader and the QR decoder pull in dozens of libraries (GIO, X11, video capture),
// which would slow every start of a program that the client runs for each operation. They
// are loaded only when a picture is read. They stay loaded: GLib's type system cannot be
// unloaded safely.
struct Decoders {
  // Each field is typed from the library's own declaration, so calls through it keep the header's
  // signature; load_decoders fills every one.
  decltype(&gdk_pixbuf_new_from_file) new_from_file;
  decltype(&gdk_pixbuf_get_width) width;
  decltype(&gdk_pixbuf_get_height) height;
  decltype(&gdk_pixbuf_get_rowstride) rowstride;
  decltype(&gdk_pixbuf_get_n_channels) channels;
  decltype(&gdk_pixbuf_get_has_alpha) has_alpha;
  decltype(&gdk_pixbuf_get_colorspace) colorspace;
  decltype(&gdk_pixbuf_get_bits_per_sample) bits_per_sample;
  decltype(&gdk_pixbuf_read_pixels) read_pixels;
  decltype(&g_object_unref) object_unref;
  decltype(&g_error_free) error_free;
  decltype(&zbar::zbar_image_scanner_create) scanner_create;
  decltype(&zbar::zbar_image_scanner_destroy) scanner_destroy;
  decltype(&zbar::zbar_image_scanner_set_config) scanner_set_config;
  decltype(&zbar::zbar_image_create) image_create;
  decltype(&zbar::zbar_image_destroy) image_destroy;
  decltype(&zbar::zbar_image_set_format) image_set_format;
  decltype(&zbar::zbar_image_set_size) image_set_size;
  decltype(&zbar::zbar_image_set_data) image_set_data;
  decltype(&zbar::zbar_scan_image) scan_image;
  decltype(&zbar::zbar_image_first_symbol) first_symbol;
  decltype(&zbar::zbar_symbol_next) symbol_next;
  decltype(&zbar::zbar_symbol_get_data) symbol_data;
  decltype(&zbar::zbar_symbol_get_data_length) symbol_data_length;
};

// Looks up names in one opened library and remembers a name that failed, so all lookups can run
// before a single check.
class SymbolTable {
 public:
  explicit SymbolTable(void* library) : library_(library) {}
  template <class Function>
  void resolve(Function& into, const char* name) {
    into = reinterpret_cast<Function>(::dlsym(library_, name));
    // A later failure replaces an earlier one, so only the last missing name is reported.
    if (into == nullptr) missing_ = name;
  }
  const char* missing() const { return missing_; }

 private:
  void* library_;
  const char* missing_ = nullptr;
};

Result<Decoders> load_decoders() {
  constexpr const char* kImageLibrary = "libgdk_pixbuf-2.0.so.0";
  constexpr const char* kQrLibrary = "libzbar.so.0";
  // RTLD_NOW resolves the library's symbols when it is opened, so a broken install fails here;
  // RTLD_LOCAL keeps its symbols from serving lookups for libraries loaded later.
  void* images = ::dlopen(kImageLibrary, RTLD_NOW | RTLD_LOCAL);
  if (images == nullptr) return fail(std::string("缺少图片解码库 ") + kImageLibrary);
  void* codes = ::dlopen(kQrLibrary, RTLD_NOW | RTLD_LOCAL);
  if (codes == nullptr) return fail(std::string("缺少二维码解码库 ") + kQrLibrary);

  // Value-initialised, so a function that fails to resolve is left null.
  Decoders d{};
  SymbolTable image(images);
  image.resolve(d.new_from_file, "gdk_pixbuf_new_from_file");
  image.resolve(d.width, "gdk_pixbuf_get_width");
  image.resolve(d.height, "gdk_pixbuf_get_height");
  image.resolve(d.rowstride, "gdk_pixbuf_get_rowstride");
  image.resolve(d.channels, "gdk_pixbuf_get_n_channels");
  image.resolve(d.has_alpha, "gdk_pixbuf_get_has_alpha");
  image.resolve(d.colorspace, "gdk_pixbuf_get_colorspace");
  image.resolve(d.bits_per_sample, "gdk_pixbuf_get_bits_per_sample");
  image.resolve(d.read_pixels, "gdk_pixbuf_read_pixels");
  image.resolve(d.object_unref, "g_object_unref");
  image.resolve(d.error_free, "g_error_free");
  SymbolTable code(codes);
  code.resolve(d.scanner_create, "zbar_image_scanner_create");
  code.resolve(d.scanner_destroy, "zbar_image_scanner_destroy");
  code.resolve(d.scanner_set_config, "zbar_image_scanner_set_config");
  code.resolve(d.image_create, "zbar_image_create");
  code.resolve(d.image_destroy, "zbar_image_destroy");
  code.resolve(d.image_set_format, "zbar_image_set_format");
  code.resolve(d.image_set_size, "zbar_image_set_size");
  code.resolve(d.image_set_data, "zbar_image_set_data");
  code.resolve(d.scan_image, "zbar_scan_image");
  code.resolve(d.first_symbol, "zbar_image_first_symbol");
  code.resolve(d.symbol_next, "zbar_symbol_next");
  code.resolve(d.symbol_data, "zbar_symbol_get_data");
  code.resolve(d.symbol_data_length, "zbar_symbol_get_data_length");
  for (const char* missing : {image.missing(), code.missing()}) {
    if (missing != nullptr) return fail(std::string("图片解码库缺少 ") + missing);
  }
  return d;
}

// Handles owned through the loaded libraries' own release functions.
struct PixbufRelease {
  // Each deleter keeps a pointer to the Decoders table, which must outlive the handle; in
  // read_qr_text the table is declared before the pixbuf and so is destroyed after it.
  const Decoders* d;
  void operator()(GdkPixbuf* pixbuf) const { d->object_unref(pixbuf); }
};
struct ScannerRelease {
  const Decoders* d;
  void operator()(zbar::zbar_image_scanner_t* scanner) const { d->scanner_destroy(scanner); }
};
struct ImageRelease {
  const Decoders* d;
  void operator()(zbar::zbar_image_t* image) const { d->image_destroy(image); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, PixbufRelease>;

Result<Pixbuf> load_picture(const Decoders& d, const std::filesystem::path& picture) {
  std::error_code error;
  const auto size = std::filesystem::file_size(picture, error);
  if (error) return fail("无法读取二维码图片 " + picture.string() + "：" + error.message());
  // The size is checked before decoding; 32 * 1024 * 1024 allows files up to 33,554,432 bytes.
  if (size > kLargestPicture) return fail("二维码图片太大：" + picture.string());

  GError* failure = nullptr;
  Pixbuf pixbuf(d.new_from_file(picture.c_str(), &failure), PixbufRelease{&d});
  if (!pixbuf) {
    // The message is copied out before the error is freed.
    std::string reason = failure != nullptr ? failure->message : "未知格式";
    if (failure != nullptr) d.error_free(failure);
    return fail("无法读取二维码图片 " + picture.string() + "：" + reason);
  }
  // grey_levels reads three colour bytes from each pixel, and a fourth when there is alpha, so
  // only 8-bit RGB with at least three channels is accepted.
  const bool usable = d.colorspace(pixbuf.get()) == GDK_COLORSPACE_RGB &&
                      d.bits_per_sample(pixbuf.get()) == 8 && d.channels(pixbuf.get()) >= 3;
  if (!usable) return fail("无法读取二维码图片 " + picture.string() + "：不支持的像素格式");
  if (d.width(pixbuf.get()) > kLargestSide || d.height(pixbuf.get()) > kLargestSide) {
    return fail("二维码图片太大：" + picture.string());
  }
  return pixbuf;
}

// One byte of brightness per pixel, transparent parts laid over white.
std::vector<unsigned char> grey_levels(const Decoders& d, GdkPixbuf* pixbuf) {
  const int width = d.width(pixbuf);
  const int height = d.height(pixbuf);
  const int stride = d.rowstride(pixbuf);
  const int channels = d.channels(pixbuf);
  const bool alpha = d.has_alpha(pixbuf);
  const guchar* pixels = d.read_pixels(pixbuf);

  // The width is widened before multiplying so that a large picture does not overflow int.
  std::vector<unsigned char> grey(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Rows may be padded, so each row starts at y times the row stride rather than y times width
      // times channels.
      const guchar* p = pixels + static_cast<std::size_t>(y) * stride + x * channels;
      // BT.601 luma weights in thousandths: pure red (255, 0, 0) gives 255 * 299 / 1000 = 76.
      int level = (p[0] * 299 + p[1] * 587 + p[2] * 114) / 1000;
      // Blends over white by alpha: that red at alpha 128 gives (76 * 128 + 255 * 127) / 255 =
      // 165, and at alpha 0 it gives 255.
      if (alpha) level = (level * p[3] + 255 * (255 - p[3])) / 255;
      grey[static_cast<std::size_t>(y) * width + x] = static_cast<unsigned char>(level);
    }
  }
  return grey;
}

std::vector<std::string> scan_codes(const Decoders& d, std::vector<unsigned char>& grey, int width,
                                    int height) {
  std::unique_ptr<zbar::zbar_image_scanner_t, ScannerRelease> scanner(d.scanner_create(),
                                                                      ScannerRelease{&d});
  // Every symbology is switched off and then QR alone is switched on, so bar codes in the same
  // picture are not reported.
  d.scanner_set_config(scanner.get(), zbar::ZBAR_NONE, zbar::ZBAR_CFG_ENABLE, 0);
  d.scanner_set_config(scanner.get(), zbar::ZBAR_QRCODE, zbar::ZBAR_CFG_ENABLE, 1);
  std::unique_ptr<zbar::zbar_image_t, ImageRelease> image(d.image_create(), ImageRelease{&d});
  // Y800 is 8-bit greyscale with one byte per pixel, which matches what grey_levels produces.
  d.image_set_format(image.get(), zbar_fourcc('Y', '8', '0', '0'));
  d.image_set_size(image.get(), static_cast<unsigned>(width), static_cast<unsigned>(height));
  // The null cleanup hands the buffer over without ownership; grey must outlive the image, which
  // holds because the image is released when this function returns.
  d.image_set_data(image.get(), grey.data(), grey.size(), nullptr);

  std::vector<std::string> texts;
  // Zero means no symbol was found and a negative result means an error; both give an empty list.
  if (d.scan_image(scanner.get(), image.get()) <= 0) return texts;
  for (auto* symbol = d.first_symbol(image.get()); symbol != nullptr;
       symbol = d.symbol_next(symbol)) {
    // Data is taken together with its length, so bytes after an embedded zero are kept.
    texts.emplace_back(d.symbol_data(symbol), d.symbol_data_length(symbol));
  }
  return texts;
}

}  // namespace

Result<std::string> read_qr_text(const std::filesystem::path& picture) {
  auto decoders = load_decoders();
  if (!decoders) return fail("无法读取二维码图片：" + decoders.error());
  auto pixbuf = load_picture(*decoders, picture);
  if (!pixbuf) return fail(pixbuf.error());
  std::vector<unsigned char> grey = grey_levels(*decoders, pixbuf->get());
  const auto texts =
      scan_codes(*decoders, grey, decoders->width(pixbuf->get()), decoders->height(pixbuf->get()));
  // Exactly one code is required; several are refused rather than guessing which one is meant.
  if (texts.empty()) return fail("图片里没有找到二维码");
  if (texts.size() > 1) return fail("图片里有多个二维码，请选择只含一个节点二维码的图片");
  return texts.front();
}

}  // namespace quorl::standin

/*
 * Compresses bytes into one Brotli stream at the highest quality, sized to the encoder's bound and
 * then shrunk to what it wrote.
 */
#include "brotli_pack.h"

#include <brotli/encode.h>

namespace quorl::embed {

Result<std::string> brotli_compress(std::string_view bytes) {
  size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  // The encoder gives a bound of 0 when the input is too large to bound.
  if (size == 0) return fail("input of " + std::to_string(bytes.size()) + " bytes is too large");
  std::string stored(size, '\0');
  const bool done =
      BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                            bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                            reinterpret_cast<uint8_t*>(stored.data()));
  if (!done) return fail("Brotli compression failed");
  // The encoder wrote the real length back into size.
  stored.resize(size);
  return stored;
}

}  // namespace quorl::embed

#pragma once

#include <filesystem>
#include <string>

#include "support/result.h"

namespace quorl::standin {

// Reads the text of the single QR code in a picture (PNG, JPEG or any other format the
// system's image loader knows).
[[nodiscard]] Result<std::string> read_qr_text(const std::filesystem::path& picture);

}  // namespace quorl::standin

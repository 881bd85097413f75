#pragma once

#include <filesystem>
#include <string_view>

#include "support/result.h"

namespace quorl::vault {

enum class Attached { Yes, No };

// Reads the tool's status report (an XML or binary property list) and answers whether the
// encrypted image at `image` is attached with a mount point at `folder`.
[[nodiscard]] Result<Attached> image_listed_at(std::string_view report,
                                               const std::filesystem::path& image,
                                               const std::filesystem::path& folder);

// Asks the disk-image tool for its status report and looks for `image` at `folder` in it.
[[nodiscard]] Result<Attached> image_attached_at(const std::filesystem::path& image,
                                                 const std::filesystem::path& folder);

}  // namespace quorl::vault

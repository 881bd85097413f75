#pragma once

#include <string>
#include <vector>

#include "knobs.h"
#include "mount_table.h"

namespace quorl::disk_image {

// The property list of `info -plist`: {"images": [{"image-path", "image-encrypted",
// "system-entities": [{"mount-point"}]}]}, one image per attached volume, in `form`.
std::string status_report(const std::vector<MountEntry>& images, ReportForm form);

}  // namespace quorl::disk_image

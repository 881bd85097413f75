#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorl::disk_image {

// How an attached image names itself in the kernel's mount table (the source column), so that
// `info` can report the image's real path. gocryptfs would show its folder there itself, but
// it turns every comma into "_" (commas separate mount options), which would make the report
// name a path that does not exist. The name is the absolute path after a marker, every byte
// outside a small safe set written as "%" and two hexadecimal digits.
std::string source_name_for(const std::filesystem::path& image);

// The image path back from a source name made above; any other source (a volume that someone
// mounted with gocryptfs directly) is taken as the path itself.
std::string image_path_from_source(std::string_view source);

}  // namespace quorl::disk_image

#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace quorl::disk_image {

struct CreateImage {
  std::string image;
};
struct AttachImage {
  std::string mount_folder;
  std::string image;
};
struct ReportStatus {};
struct DetachVolume {
  std::string mount_folder;
};

using Command = std::variant<CreateImage, AttachImage, ReportStatus, DetachVolume>;

// The verb's name as it appears on the command line ("create", "attach", "info", "detach").
std::string_view verb_of(const Command& command);

// Accepts exactly the four command lines the client builds; anything else is no command.
std::optional<Command> parse_command_line(std::span<const std::string_view> words);

inline constexpr std::string_view kUsage =
    "usage: disk-image create -quiet -size 64g -fs APFS -volname Quorl -type SPARSEBUNDLE "
    "-encryption AES-256 -stdinpass IMAGE\n"
    "       disk-image attach -quiet -nobrowse -noautoopen -owners on -mountpoint FOLDER "
    "-stdinpass IMAGE\n"
    "       disk-image info -plist\n"
    "       disk-image detach -quiet FOLDER\n";

}  // namespace quorl::disk_image

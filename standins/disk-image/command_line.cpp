/*
 * Recognises the disk-image tool's command lines by matching the arguments word for word against
 * four fixed patterns. Path slots in a pattern collect the caller's paths, and a match becomes one
 * alternative of the Command variant. verb_of maps each alternative back to the first word of its
 * pattern.
 */
#include "command_line.h"

#include <array>
#include <vector>

namespace quorl::disk_image {
namespace {

// A fixed word, or a place where the caller's path goes.
struct Word {
  std::string_view fixed;
  bool is_path = false;
};
// Marks a path slot; its `fixed` text is never compared.
constexpr Word path() {
  return {.fixed = {}, .is_path = true};
}

constexpr std::array kCreate{
    Word{"create"},      Word{"-quiet"},   Word{"-size"},      Word{"64g"},   Word{"-fs"},
    Word{"APFS"},        Word{"-volname"}, Word{"Quorl"},      Word{"-type"}, Word{"SPARSEBUNDLE"},
    Word{"-encryption"}, Word{"AES-256"},  Word{"-stdinpass"}, path()};
// Has two path slots: the first, after -mountpoint, is the mount folder, and the second is the
// image.
constexpr std::array kAttach{
    Word{"attach"},     Word{"-quiet"}, Word{"-nobrowse"},   Word{"-noautoopen"},
    Word{"-owners"},    Word{"on"},     Word{"-mountpoint"}, path(),
    Word{"-stdinpass"}, path()};
constexpr std::array kInfo{Word{"info"}, Word{"-plist"}};
constexpr std::array kDetach{Word{"detach"}, Word{"-quiet"}, path()};

// The paths in the order they appear, when `words` follow `pattern` exactly.
template <size_t N>
std::optional<std::vector<std::string>> match(std::span<const std::string_view> words,
                                              const std::array<Word, N>& pattern) {
  // A different word count rules the pattern out before any comparison.
  if (words.size() != N) return std::nullopt;
  std::vector<std::string> paths;
  for (size_t i = 0; i < N; ++i) {
    if (pattern[i].is_path) {
      // A path slot accepts any non-empty word, even one that starts with '-'.
      if (words[i].empty()) return std::nullopt;
      paths.emplace_back(words[i]);
    } else if (words[i] != pattern[i].fixed) {
      return std::nullopt;
    }
  }
  return paths;
}

}  // namespace

std::string_view verb_of(const Command& command) {
  struct Visitor {
    std::string_view operator()(const CreateImage&) const { return "create"; }
    std::string_view operator()(const AttachImage&) const { return "attach"; }
    std::string_view operator()(const ReportStatus&) const { return "info"; }
    std::string_view operator()(const DetachVolume&) const { return "detach"; }
  };
  return std::visit(Visitor{}, command);
}

std::optional<Command> parse_command_line(std::span<const std::string_view> words) {
  // The four patterns have 14, 10, 2 and 3 words, so at most one can match and the order of the
  // tries does not matter.
  if (auto paths = match(words, kCreate)) return CreateImage{.image = (*paths)[0]};
  if (auto paths = match(words, kAttach))
    return AttachImage{.mount_folder = (*paths)[0], .image = (*paths)[1]};
  if (match(words, kInfo)) return ReportStatus{};
  if (auto paths = match(words, kDetach)) return DetachVolume{.mount_folder = (*paths)[0]};
  return std::nullopt;
}

}  // namespace quorl::disk_image

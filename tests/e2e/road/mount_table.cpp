/*
 * Lists the mounts of this process whose mount point lies under a root, read from
 * /proc/self/mountinfo with escaped paths decoded. It can also detach a FUSE mount point through
 * fusermount3. Unmounting tries a plain unmount first and falls back to a lazy detach. Failures
 * come back as a Status carrying fusermount3's error text.
 */
#include "road/mount_table.h"

#include <fstream>
#include <sstream>

#include "support/process.h"

namespace quorl::e2e {
namespace {

// The mount table writes blanks, tabs, line feeds and backslashes of paths as "\ooo".
std::string unescape_octal(std::string_view text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash followed by anything other than three octal digits is kept as a plain character.
    if (text[i] == '\\' && i + 3 < text.size()) {
      const auto digits = text.substr(i + 1, 3);
      if (digits.find_first_not_of("01234567") == std::string_view::npos) {
        // "\040" gives a blank, so "a\040b" becomes "a b".
        plain.push_back(static_cast<char>(std::stoi(std::string(digits), nullptr, 8)));
        i += 3;
        continue;
      }
    }
    plain.push_back(text[i]);
  }
  return plain;
}

bool lies_under(const std::filesystem::path& path, const std::filesystem::path& root) {
  auto relative = path.lexically_relative(root);
  // Root "/r": "/r/x" gives "x" and "/r" gives ".", both inside; "/s" gives "../s", outside;
  // unrelated paths give empty.
  return !relative.empty() && *relative.begin() != "..";
}

Status run_fusermount(std::vector<std::string> args) {
  auto child = process::spawn({.program = "/usr/bin/fusermount3", .args = std::move(args)});
  if (!child) return fail("fusermount3: " + child.error());
  auto output = process::communicate(*child, std::nullopt);
  if (!output) return fail("fusermount3: " + output.error());
  if (!process::exited_successfully(output->wait_status))
    return fail("fusermount3: " + output->stderr_text);
  return {};
}

}  // namespace

std::vector<Mount> mounts_under(const std::filesystem::path& root) {
  std::vector<Mount> found;
  std::ifstream table("/proc/self/mountinfo");
  for (std::string line; std::getline(table, line);) {
    // "id parent major:minor root point options [optional...] - type source super-options"
    std::istringstream fields(line);
    std::string id, parent, device, mount_root, point;
    fields >> id >> parent >> device >> mount_root >> point;
    // Optional fields vary in number, so the file system type is taken as the first word after " -
    // ".
    const auto separator = line.find(" - ");
    if (point.empty() || separator == std::string::npos) continue;
    std::istringstream tail(line.substr(separator + 3));
    std::string type;
    tail >> type;
    std::filesystem::path path = unescape_octal(point);
    if (lies_under(path, root)) found.push_back({.point = std::move(path), .type = type});
  }
  return found;
}

Status force_unmount(const std::filesystem::path& point) {
  // A busy mount fails the plain unmount, and only then is it detached lazily with "-z".
  if (run_fusermount({"-u", point.string()})) return {};
  return run_fusermount({"-u", "-z", point.string()});
}

}  // namespace quorl::e2e

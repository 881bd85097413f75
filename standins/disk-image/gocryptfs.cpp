/*
 * Runs gocryptfs to initialise and mount encrypted volumes and fusermount3 to unmount them, all
 * through run_helper. That helper spawns the program with its output in the log file and feeds it
 * the password when one is given. It turns a failed spawn, write or wait, or an unsuccessful exit,
 * into a failure.
 */
#include "gocryptfs.h"

#include "image_source.h"
#include "password.h"
#include "support/process.h"

namespace quorl::disk_image {
namespace {

// Runs a helper with its output in the log file; `password` goes to its standard input as
// one line, which is how gocryptfs reads it when its input is not a terminal (never argv).
Status run_helper(std::string program, std::vector<std::string> args,
                  const std::optional<std::string>& password, const ToolOutput& output) {
  auto child = process::spawn({
      .program = std::move(program),
      .args = std::move(args),
      .stdin_stream = password ? process::Stream::Pipe : process::Stream::Null,
      .output_file = output.log_file,
  });
  if (!child) return fail(child.error());
  if (password) {
    // The password goes as lowercase hex, so a line feed or NUL inside it cannot end the line
    // early. Init and mount encode it the same way, so both see the same passphrase.
    auto written =
        process::write_all(child->stdin_fd().get(), encode_for_gocryptfs(*password) + "\n");
    // Dropping the write end before waiting lets the child reach end of input.
    child->stdin_fd().reset();
    if (!written) {
      (void)child->wait();
      return fail("cannot hand the password over: " + written.error());
    }
  }
  auto status = child->wait();
  if (!status) return fail(status.error());
  if (!process::exited_successfully(*status)) return fail("it ended with a failure");
  return {};
}

}  // namespace

Status init_volume(const std::filesystem::path& image, const std::string& password,
                   const ToolOutput& output) {
  // "--" keeps an image path that starts with '-' from being read as an option.
  return run_helper("/usr/bin/gocryptfs", {"-init", "-q", "--", image.string()}, password, output);
}

Status mount_volume(const std::filesystem::path& image, const std::filesystem::path& mount_folder,
                    const std::string& password, const ToolOutput& output) {
  return run_helper("/usr/bin/gocryptfs",
                    {"-q", "-nosyslog", "-fsname", source_name_for(image), "--", image.string(),
                     mount_folder.string()},
                    password, output);
}

Status unmount_volume(const std::filesystem::path& mount_folder, const ToolOutput& output) {
  return run_helper("/usr/bin/fusermount3", {"-u", "--", mount_folder.string()}, std::nullopt,
                    output);
}

}  // namespace quorl::disk_image

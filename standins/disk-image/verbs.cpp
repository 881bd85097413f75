/*
 * Carries out the tool's four verbs. create and attach read the password from the context's
 * descriptor and hand it to the gocryptfs helpers; info prints a status report of the attached
 * volumes in the form the knobs choose; detach checks the mount table before unmounting. Each verb
 * returns an empty Status on success or a fail text for the caller to print.
 */
#include "verbs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "mount_table.h"
#include "password.h"
#include "status_report.h"
#include "support/process.h"

namespace quorl::disk_image {
namespace {

namespace fs = std::filesystem;

Status create_image(const CreateImage& command, const VerbContext& context) {
  // The password is read before the folder is made, so a refused password leaves nothing on disk.
  auto password = read_password(context.password_fd);
  if (!password) return fail(password.error());
  // mkdir fails when the path already exists or its parent is missing; mode 0700 limits the folder
  // to its owner.
  if (::mkdir(command.image.c_str(), 0700) != 0)
    return fail("cannot create " + command.image + ": " + std::strerror(errno));
  auto created = init_volume(command.image, *password, context.output);
  if (!created) {
    // The folder made above is removed again. Any error from the removal is ignored, so that the
    // initialise error is the one reported.
    std::error_code ignored;
    fs::remove_all(command.image, ignored);
    return fail("cannot initialise " + command.image + ": " + created.error());
  }
  return {};
}

Status attach_image(const AttachImage& command, const VerbContext& context) {
  auto password = read_password(context.password_fd);
  if (!password) return fail(password.error());
  auto mounted = mount_volume(command.image, command.mount_folder, *password, context.output);
  if (!mounted) return fail("cannot attach " + command.image + ": " + mounted.error());
  return {};
}

Status report_status(const VerbContext& context) {
  auto mounts = read_mount_table();
  if (!mounts) return fail(mounts.error());
  // Only gocryptfs mounts are listed, in the report form taken from the control file.
  auto report = status_report(attached_images(*mounts), context.knobs.report_form);
  std::cout << report << std::flush;
  // The stream is checked after the flush, so a failed write to stdout still fails the verb.
  if (!std::cout) return fail("cannot write the report");
  return {};
}

// The kernel's mount table names mount points by their resolved, absolute path.
std::string resolved(const std::string& folder) {
  std::error_code error;
  auto path = fs::weakly_canonical(fs::absolute(folder, error), error);
  // If either step fails, the folder is compared as given.
  return error ? folder : path.string();
}

Status detach_volume(const DetachVolume& command, const VerbContext& context) {
  auto mounts = read_mount_table();
  if (!mounts) return fail(mounts.error());
  std::string folder = resolved(command.mount_folder);
  bool attached = false;
  // The folder counts only when a gocryptfs mount sits at the resolved path; any other kind of
  // mount there is refused.
  for (const auto& image : attached_images(*mounts)) attached |= image.mount_point == folder;
  if (!attached) return fail("no disk image is attached at " + command.mount_folder);
  // The unmount gets the folder as the user gave it, not the resolved path.
  auto unmounted = unmount_volume(command.mount_folder, context.output);
  if (!unmounted) return fail("cannot detach " + command.mount_folder + ": " + unmounted.error());
  return {};
}

}  // namespace

Status run_command(const Command& command, const VerbContext& context) {
  if (auto* create = std::get_if<CreateImage>(&command)) return create_image(*create, context);
  if (auto* attach = std::get_if<AttachImage>(&command)) return attach_image(*attach, context);
  if (std::holds_alternative<ReportStatus>(command)) return report_status(context);
  // DetachVolume is the only alternative left; any other alternative reaching this point would
  // make std::get throw.
  return detach_volume(std::get<DetachVolume>(command), context);
}

}  // namespace quorl::disk_image

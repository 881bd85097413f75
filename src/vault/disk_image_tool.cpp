#include "vault/disk_image_tool.h"

#include "support/process.h"
#include "vault/build_paths.h"
#include "vault/workspace_messages.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

// Every run of the tool starts in a session of its own, and so does what it starts (the
// file-system process of an attached volume). A stop meant for the client's process group
// (Ctrl-C in its terminal, a closed terminal, a session ending the group) then reaches only
// the client, which ends in order, and cannot cut an attach short after its mount: the client
// would read the attach as failed while the volume stays attached.
process::SpawnOptions tool_run(std::vector<std::string> args) {
  return {.program = std::string(kDiskImageTool),
          .args = std::move(args),
          .session = process::Session::Own};
}

}  // namespace

std::vector<std::string> create_command_words() {
  return {"create", "-quiet", "-size",        "64g",         "-fs",     "APFS",      "-volname",
          "Quorl",  "-type",  "SPARSEBUNDLE", "-encryption", "AES-256", "-stdinpass"};
}

std::vector<std::string> attach_command_words(const std::filesystem::path& mount_folder) {
  return {"attach", "-quiet",      "-nobrowse",           "-noautoopen", "-owners",
          "on",     "-mountpoint", mount_folder.string(), "-stdinpass"};
}

Status run_hdiutil_with_password(const std::vector<std::string>& words,
                                 const std::filesystem::path& path, std::string_view password) {
  auto args = words;
  args.push_back(path.string());
  auto options = tool_run(std::move(args));
  options.stdin_stream = process::Stream::Pipe;
  options.stdout_stream = process::Stream::Null;
  options.stderr_stream = process::Stream::Null;
  auto child = process::spawn(options);
  if (!child) return fail(kCannotRunTool);
  // The NUL ends the password for the tool; it follows only a password that arrived whole.
  auto wrote_password = process::write_all(child->stdin_fd().get(), password);
  auto wrote_end =
      wrote_password ? process::write_all(child->stdin_fd().get(), {"\0", 1}) : wrote_password;
  child->stdin_fd().reset();
  auto status = child->wait();
  if (!status || !process::exited_successfully(*status) || !wrote_password || !wrote_end)
    return fail(kCannotOpenImage);
  return {};
}

Result<std::string> read_status_report() {
  auto child = process::spawn(tool_run({"info", "-plist"}));
  if (!child) return fail(volume::kNoWorkspace);
  auto output = process::communicate(*child, std::nullopt);
  if (!output) return fail(volume::kNoWorkspace);
  if (!process::exited_successfully(output->wait_status)) return fail(kStatusFailed);
  return std::move(output->stdout_text);
}

Status detach_volume(const std::filesystem::path& mount_folder) {
  auto options = tool_run({"detach", "-quiet", mount_folder.string()});
  options.stdout_stream = process::Stream::Inherit;
  options.stderr_stream = process::Stream::Inherit;
  auto child = process::spawn(options);
  if (!child) return fail(kVolumeInUse);
  auto status = child->wait();
  if (!status || !process::exited_successfully(*status)) return fail(kVolumeInUse);
  return {};
}

}  // namespace quorl::vault

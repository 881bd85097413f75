#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "framework/headless/headless_app.h"
#include "support/mount_sandbox.h"
#include "support/result.h"
#include "support/tool_environment.h"
#include "vault/attach_workspace.h"
#include "vault/workspace_paths.h"

namespace quorl::vault_test {

inline constexpr std::string_view kPassword = "correct horse battery";

// One test's own application-data and home folders in a sandbox that detaches whatever the
// test left mounted, with the disk-image tool's faults switched off and its log emptied.
class WorkspaceTest : public testing::Test {
 protected:
  WorkspaceTest();

  std::filesystem::path app_data() const { return sandbox_.path() / "data" / "com.velun.quorl"; }
  std::filesystem::path home() const { return sandbox_.path() / "home"; }
  vault::WorkspacePaths paths() const { return vault::workspace_paths(app_data(), home()); }
  // The image name of `sub` at the build's account service.
  std::string name_of(std::string_view sub) const;

  Result<vault::AttachedVolume> attach(std::string_view password = kPassword,
                                       std::string_view sub = "user-1");

  // Creates the mount parent as the client would, for tests that put things into it first.
  void make_mount_parent();
  // Makes and mounts a volume with the tool directly, as something other than the client.
  void mount_with_tool(const std::filesystem::path& image, const std::filesystem::path& folder);

  MountSandbox sandbox_;
  fw::HeadlessApp app_;
};

// Runs the disk-image tool as a user would, with `input` on its standard input.
int run_tool(std::vector<std::string> args, const std::string& input = "");

}  // namespace quorl::vault_test

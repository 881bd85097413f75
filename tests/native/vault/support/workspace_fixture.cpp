/*
 * Builds each workspace test's sandboxed application-data and home folders and an application over
 * them, resets the disk-image tool's control file and log before the test, and offers helpers that
 * attach the workspace or create and mount an image with the tool directly.
 */
#include "support/workspace_fixture.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include "account/http_client.h"
#include "support/process.h"
#include "vault/build_paths.h"

namespace quorl::vault_test {

namespace fs = std::filesystem;

// sandbox_ is declared before app_, so its folder already exists when these paths are built from
// it.
WorkspaceTest::WorkspaceTest()
    : app_({.app_data_dir = sandbox_.path() / "data" / "com.velun.quorl",
            .home_dir = sandbox_.path() / "home",
            .resource_dir = QUORL_RESOURCES_DIR}) {
  fs::create_directories(home());
  // Starting without a control file and with an empty log means leftovers from an earlier test
  // cannot change the tool's behaviour or the run counts.
  set_tool_control("");
  clear_tool_log();
}

std::string WorkspaceTest::name_of(std::string_view sub) const {
  auto base_url = account::account_base_url();
  // A failure is recorded, but the test goes on with an empty base URL.
  EXPECT_TRUE(base_url) << base_url.error();
  return vault::image_name(base_url.value_or(""), sub);
}

Result<vault::AttachedVolume> WorkspaceTest::attach(std::string_view password,
                                                    std::string_view sub) {
  return vault::attach_workspace(app_, password, sub);
}

void WorkspaceTest::make_mount_parent() {
  for (const auto& folder : {paths().volumes, paths().mount_parent}) {
    fs::create_directories(folder);
    ::chmod(folder.c_str(), 0700);
  }
}

void WorkspaceTest::mount_with_tool(const fs::path& image, const fs::path& folder) {
  // The tool takes the password on standard input, ended by a NUL byte, because of -stdinpass.
  const std::string input = std::string(kPassword) + std::string(1, '\0');
  ASSERT_EQ(run_tool({"create", "-quiet", "-size", "64g", "-fs", "APFS", "-volname", "Quorl",
                      "-type", "SPARSEBUNDLE", "-encryption", "AES-256", "-stdinpass", image},
                     input),
            0);
  fs::create_directories(folder);
  ASSERT_EQ(run_tool({"attach", "-quiet", "-nobrowse", "-noautoopen", "-owners", "on",
                      "-mountpoint", folder, "-stdinpass", image},
                     input),
            0);
}

int run_tool(std::vector<std::string> args, const std::string& input) {
  auto child = process::spawn({.program = std::string(vault::kDiskImageTool),
                               .args = std::move(args),
                               .stdin_stream = process::Stream::Pipe});
  if (!child) return -1;
  auto output = process::communicate(*child, input);
  // Gives -1 when the tool could not start, when talking to it failed, or when it did not exit
  // normally, for example when a signal killed it.
  if (!output || !WIFEXITED(output->wait_status)) return -1;
  return WEXITSTATUS(output->wait_status);
}

}  // namespace quorl::vault_test

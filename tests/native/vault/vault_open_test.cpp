#include <gtest/gtest.h>

#include <future>
#include <string>

#include "account/account_messages.h"
#include "account/account_service.h"
#include "account/account_state.h"
#include "app/dispatch.h"
#include "control/native_library.h"
#include "core/core_state.h"
#include "device_key.h"
#include "memory/memory_state.h"
#include "memory/memory_stop.h"
#include "standin_service.h"
#include "support/uuid.h"
#include "support/workspace_fixture.h"
#include "vault/disk_image_tool.h"
#include "vault/lock_protection.h"
#include "vault/vault_commands.h"
#include "vault/vault_open.h"
#include "vault/workspace_messages.h"
#include "volume/vault_state.h"

namespace quorl::vault {
namespace {

using account::Enroll;
using vault_test::kPassword;
using vault_test::runs_of;
using vault_test::tool_runs;

class VaultOpenTest : public vault_test::WorkspaceTest {
 protected:
  // Runs before the base fixture's sandbox is destroyed, so the volume is detached and its lock
  // protection ended before the sandbox detaches what is left.
  ~VaultOpenTest() override { close_what_was_opened(); }

  void sign_in() { ASSERT_TRUE(account::store_token(account_, service_.sign_in_token())); }

  // notices_ counts app-lock notices without contacting the memory service.
  OpenOptions options() {
    // No watcher thread: it would outlive this test's services.
    return {.service = service_.options(),
            .notify_app_lock = [this](fw::AppHandle&, memory::Memory&) { ++notices_; },
            .watch_protection = {}};
  }

  Workspace workspace() {
    return {.volume = volume_state_,
            .account = account_,
            .memory = memory_,
            .core = core_,
            .control = control_};
  }

  // A proof of this device for a fresh challenge, as the vault page makes it.
  json proof() {
    // A failed challenge gives an empty object and thus a proof of an empty message, while the
    // EXPECT marks the test as failed.
    auto challenge = vault_challenge(workspace(), service_.options());
    EXPECT_TRUE(challenge) << challenge.error();
    return device_.proof(challenge.value_or(json::object()).value("message", ""));
  }

  Status open(Enroll enroll, std::string_view password = kPassword) {
    return vault_open(app_, workspace(), proof(), enroll, password, options());
  }

  size_t requests() const { return service_.requests().size(); }

  // What the workspace close does, so that the volume state is empty again.
  void close_what_was_opened() {
    // Nothing to do when the lock cannot be taken or no volume is recorded.
    auto guard = volume_state_.try_write();
    if (!guard || !guard->value()) return;
    (void)detach_volume(guard->value()->root);
    // The volume is detached first, so ending the lock protection afterwards leaves the script
    // with nothing to detach.
    end_lock_protection(guard->value()->lock_process);
    guard->value().reset();
  }

  account::testing::StandinService service_;
  account::testing::DeviceKey device_;
  volume::VaultState volume_state_;
  account::Account account_;
  memory::Memory memory_{volume_state_};
  // Not reached by opening: no run and no library is asked for.
  core::Core core_{.core_path = {}, .runs = nullptr, .volume = volume_state_};
  control::NativeControl control_{control::LibrarySource{}};
  int notices_ = 0;
};

TEST_F(VaultOpenTest, FirstOpenBindsCreatesAttachesAndUnlocks) {
  sign_in();
  // Without enrolling, an unbound device is refused, and the empty tool log shows that no image
  // was created or attached.
  EXPECT_EQ(open(Enroll::No), fail(std::string(account::kDeviceNotBound)));
  EXPECT_TRUE(tool_runs().empty()) << "nothing happens on disk before the service agrees";

  ASSERT_TRUE(open(Enroll::Yes));
  EXPECT_EQ(runs_of("create"), 1u);
  EXPECT_EQ(runs_of("attach"), 1u);
  EXPECT_EQ(notices_, 1);

  auto volume = volume_state_.active_volume();
  ASSERT_TRUE(volume) << volume.error();
  // The image is named after this service and the signed-in account.
  auto client = account::account_http_client(service_.options());
  ASSERT_TRUE(client);
  auto profile = account::fetch_profile(*client, service_.origin(), volume->record().token);
  ASSERT_TRUE(profile) << profile.error();
  // The mount folder name comes from the service's origin and the subject of the signed-in
  // profile.
  EXPECT_EQ(volume->root(), paths().mount_folder(image_name(service_.origin(), profile->sub)));
  EXPECT_EQ(volume->record().device, volume::device_of(volume->root()));
  EXPECT_EQ(volume->record().token, **account::read_token(account_));
  EXPECT_NE(volume->record().binding_id, uuid::Bytes{});
  EXPECT_TRUE(vault_test::is_mounted_at(volume->root()));
}

TEST_F(VaultOpenTest, RefusedBeforeAnyRequestWhenSignedOutOrAlreadyOpen) {
  EXPECT_EQ(vault_challenge(workspace(), service_.options()),
            fail(std::string(account::kNotSignedIn)));
  EXPECT_EQ(vault_open(app_, workspace(), json::object(), Enroll::Yes, kPassword, options()),
            fail(std::string(account::kNotSignedIn)));
  // No request reaches the service while signed out.
  EXPECT_EQ(requests(), 0u);

  sign_in();
  ASSERT_TRUE(open(Enroll::Yes));
  auto before = requests();
  EXPECT_EQ(vault_challenge(workspace(), service_.options()),
            fail(std::string(volume::kWorkspaceOpen)));
  EXPECT_EQ(vault_open(app_, workspace(), json::object(), Enroll::Yes, kPassword, options()),
            fail(std::string(volume::kWorkspaceOpen)));
  // With a volume already open both calls are refused, and the request count stays as it was
  // before them.
  EXPECT_EQ(requests(), before);
}

TEST_F(VaultOpenTest, PasswordRuleAppliesOnlyAfterTheServiceBoundTheDevice) {
  sign_in();
  // A 7-byte password is refused only after enrolling, and no disk-image tool run happens.
  EXPECT_EQ(open(Enroll::Yes, "7 bytes"), fail(std::string(kPasswordRule)));
  EXPECT_FALSE(volume_state_.active_volume());
  EXPECT_TRUE(tool_runs().empty());
  // The device binding made before the refusal remains, so opening without enrolling now succeeds.
  EXPECT_TRUE(open(Enroll::No)) << "the binding made before the refusal stays";
}

TEST_F(VaultOpenTest, WrongPasswordLeavesTheWorkspaceLockedAndTheDeviceBound) {
  sign_in();
  ASSERT_TRUE(open(Enroll::Yes));
  close_what_was_opened();
  // The wrong password is refused after the service step; the volume state stays empty and
  // notices_ stays at the one notice from the first open.
  EXPECT_EQ(open(Enroll::No, "a wrong password"), fail(std::string(kCannotOpenImage)));
  EXPECT_EQ(volume_state_.require_no_workspace(), Status{});
  EXPECT_EQ(notices_, 1);
  EXPECT_TRUE(open(Enroll::No));
}

TEST_F(VaultOpenTest, ChallengeDataIsAnsweredUnchanged) {
  sign_in();
  service_.set_control({{"rules",
                         {{{"path", "/api/v1/client-session/quorl/workspace/challenge"},
                           {"body", R"({"code":0,"data":["any",{"value":1.5}]})"}}}}});
  auto challenge = vault_challenge(workspace(), service_.options());
  ASSERT_TRUE(challenge) << challenge.error();
  EXPECT_EQ(*challenge, json::parse(R"(["any",{"value":1.5}])"));
}

TEST_F(VaultOpenTest, MemoryServiceHearsOnceThatTheWorkspaceIsUnlocked) {
  sign_in();
  auto notify = options();
  notify.notify_app_lock = notify_memory_service;
  ASSERT_TRUE(vault_open(app_, workspace(), proof(), Enroll::Yes, kPassword, notify));

  std::vector<json> requests;
  // Only log entries with a received line are requests; each line is parsed as a JSON request.
  for (const auto& entry : account::testing::json_lines(vault_test::memory_service_log()))
    if (entry.contains("received"))
      requests.push_back(json::parse(entry["received"]["line"].get<std::string>()));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0]["method"], "appLockState");
  EXPECT_EQ(requests[0]["args"], json::array());
  // Stops the memory service that the notice started.
  EXPECT_TRUE(memory::stop_memory_service(memory_));
}

TEST_F(VaultOpenTest, CommandsTakeTheirArgumentsThroughTheDispatcher) {
  app::CommandTable table;
  register_vault_commands(table, workspace());
  ASSERT_TRUE(table.find("vault_challenge"));
  ASSERT_TRUE(table.find("vault_open"));
  EXPECT_EQ(table.find("vault_open")->run, app::Run::Async);
  app_.set_handler(
      [&](fw::Request&& request) { return app::invoke_dispatch(table, std::move(request)); });

  // The missing password is reported by the dispatcher before vault_open runs.
  auto missing = app_.call("main", "vault_open", {{"proof", nullptr}, {"enroll", true}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(),
            "invalid args `password` for command `vault_open`: command vault_open missing "
            "required key password");
  auto signed_out =
      app_.call("main", "vault_open", {{"proof", nullptr}, {"enroll", false}, {"password", "x"}});
  // With every argument present, the command itself runs and refuses because no one is signed in.
  EXPECT_EQ(signed_out, fail(std::string(account::kNotSignedIn)));
  EXPECT_EQ(app_.call("main", "vault_challenge", json::object()),
            fail(std::string(account::kNotSignedIn)));
}

}  // namespace
}  // namespace quorl::vault

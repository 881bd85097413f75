#include <fcntl.h>

#include <algorithm>
#include <thread>

#include "account/account_service.h"
#include "closing_fixture.h"
#include "support/tool_environment.h"
#include "support/unique_fd.h"
#include "volume/vault_state.h"

namespace quorl::closing_test {
namespace {

using vault_test::runs_of;

class WatcherTest : public ClosingTest {
 protected:
  account::AccountHttpClient client() {
    auto made = account::account_http_client(service_.options());
    EXPECT_TRUE(made) << made.error();
    return made.value();
  }
  // Removes the binding directly through the service, outside the watcher, so the watcher later
  // finds it gone.
  void remove_binding_elsewhere() {
    ASSERT_TRUE(
        account::unbind_request(client(), service_.origin(), signed_in_token_, binding_id_));
  }
  void sign_out_elsewhere() {
    ASSERT_TRUE(account::logout_request(client(), service_.origin(), signed_in_token_));
  }
  void answer_checks_with(json rule) {
    // The rule is narrowed to GET on the binding path. set_control replaces all earlier rules.
    rule["method"] = "GET";
    rule["path"] = binding_path();
    service_.set_control({{"rules", {std::move(rule)}}});
  }
  std::vector<json> checks() const { return service_requests("GET", binding_path()); }
  bool only_hidden() const {
    auto operations = app_->window_operations();
    // True only when at least one operation was recorded and each one was a hide.
    return !operations.empty() &&
           std::ranges::all_of(operations, [](const std::string& op) { return op == "main:hide"; });
  }
};

TEST_F(WatcherTest, FailedChecksBeforeTheDeadlineChangeNothingAndAConfirmedOneMovesIt) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  auto opened = volume_state_.snapshot()->grace_deadline;
  // Only the first two checks fail with 500; the third reaches the real answer.
  answer_checks_with({{"status", 500}, {"times", 2}});
  auto started = volume::monotonic_now();
  start_watcher();

  ASSERT_TRUE(eventually([&] {
    auto snapshot = volume_state_.snapshot();
    return snapshot && snapshot->grace_deadline != opened;
  }));
  auto moved = volume_state_.snapshot();
  ASSERT_TRUE(moved);
  // A confirmed check moves the deadline to at least 60 s after the watcher started.
  EXPECT_GE(moved->grace_deadline, volume::plus_seconds(started, 60));
  EXPECT_FALSE(moved->closing);

  auto sent = checks();
  ASSERT_GE(sent.size(), 3u);
  // The two failures before the deadline led to a retry, not a lock.
  EXPECT_EQ(sent[0]["status"], 500);
  EXPECT_EQ(sent[1]["status"], 500);
  EXPECT_EQ(sent[2]["status"], 200);
  // Every check carries the signed-in token as a bearer.
  EXPECT_TRUE(sent[0]["bearer"]);
  EXPECT_TRUE(volume_state_.active_volume());
  EXPECT_TRUE(mounted());
  EXPECT_TRUE(app_->window_operations().empty());
  EXPECT_FALSE(app_->restart_requested());
}

enum class Fault { BindingRemoved, SignedOut, FailingPastDeadline, InvalidAnswerPastDeadline };

class WatcherLockTest : public WatcherTest, public ::testing::WithParamInterface<Fault> {
 protected:
  void bring_about(Fault fault) {
    switch (fault) {
      case Fault::BindingRemoved:
        return remove_binding_elsewhere();
      case Fault::SignedOut:
        return sign_out_elsewhere();
      case Fault::FailingPastDeadline:
        // Without "times", every check fails, and the deadline is pushed into the past.
        answer_checks_with({{"status", 500}});
        return expire_grace_deadline();
      case Fault::InvalidAnswerPastDeadline:
        // A body with code 1 counts as an invalid answer.
        answer_checks_with({{"body", R"({"code":1,"data":true})"}});
        return expire_grace_deadline();
    }
  }
};

TEST_P(WatcherLockTest, HidesTheWindowLocksAndRestarts) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  auto protection = lock_protection_pid();
  ASSERT_TRUE(protection);
  ASSERT_NO_FATAL_FAILURE(bring_about(GetParam()));
  // Requests logged so far are excluded; only what the watcher sends afterwards is examined below.
  auto before = service_.requests().size();
  start_watcher();

  ASSERT_TRUE(app_->wait_for_restart(20s));
  EXPECT_EQ(app_->window_operations(), std::vector<std::string>{"main:hide"});
  EXPECT_FALSE(volume_state_.snapshot());
  EXPECT_FALSE(mounted());
  // The protection process and the first memory-service process must both have ended with the
  // lock.
  EXPECT_FALSE(process_state(*protection));
  EXPECT_FALSE(is_running(memory_service_pids().front()));
  // Neither a removal nor a sign-out: the token goes with the ended process.
  auto requests = service_.requests();
  for (auto sent = requests.begin() + static_cast<long>(before); sent != requests.end(); ++sent)
    EXPECT_EQ((*sent)["method"], "GET") << *sent;
  EXPECT_EQ(token(), signed_in_token_);
}

INSTANTIATE_TEST_SUITE_P(Faults, WatcherLockTest,
                         ::testing::Values(Fault::BindingRemoved, Fault::SignedOut,
                                           Fault::FailingPastDeadline,
                                           Fault::InvalidAnswerPastDeadline),
                         [](const auto& info) {
                           // Gives each parameter a readable test name.
                           switch (info.param) {
                             case Fault::BindingRemoved:
                               return "BindingRemoved";
                             case Fault::SignedOut:
                               return "SignedOut";
                             case Fault::FailingPastDeadline:
                               return "FailingPastDeadline";
                             case Fault::InvalidAnswerPastDeadline:
                               return "InvalidAnswerPastDeadline";
                           }
                           // Only reached for a value outside the four enumerators.
                           return "";
                         });

TEST_F(WatcherTest, UnfinishedLockIsRetriedWithoutAskingTheServiceAgain) {
  ASSERT_NO_FATAL_FAILURE(open_workspace());
  ASSERT_NO_FATAL_FAILURE(remove_binding_elsewhere());
  // An open descriptor inside the mount keeps the detach from completing.
  UniqueFd held(::open((mount_folder_ / "Workspace").c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_TRUE(held);
  start_watcher();

  // At least three detach runs show the close is retried while the descriptor is held.
  ASSERT_TRUE(eventually([] { return runs_of("detach") >= 3; })) << "the close is tried again";
  EXPECT_EQ(checks().size(), 1u) << "a workspace left closing is not checked again";
  EXPECT_TRUE(only_hidden());
  // No restart happens while the lock is unfinished; the window is only hidden.
  EXPECT_FALSE(app_->restart_requested());
  auto snapshot = volume_state_.snapshot();
  ASSERT_TRUE(snapshot);
  EXPECT_TRUE(snapshot->closing);

  // Releasing the descriptor lets the next detach succeed and the restart follow.
  held.reset();
  ASSERT_TRUE(app_->wait_for_restart(20s));
  EXPECT_FALSE(volume_state_.snapshot());
  EXPECT_FALSE(mounted());
  EXPECT_EQ(checks().size(), 1u);
}

TEST_F(WatcherTest, SendsNothingWhileNoWorkspaceIsOpen) {
  start_watcher();
  // Room for many cycles; none of them may ask the service anything.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(service_.requests().empty());

  ASSERT_NO_FATAL_FAILURE(open_workspace());
  // Opening a workspace later starts checks without restarting the watcher.
  EXPECT_TRUE(eventually([&] { return !checks().empty(); })) << "the watcher kept running";
  EXPECT_FALSE(app_->restart_requested());
}

}  // namespace
}  // namespace quorl::closing_test

#include "control/start_environment.h"

#include "control/control_messages.h"
#include "control/native_call.h"
#include "control/native_status.h"
#include "control/protection_reasons.h"
#include "control/reservation.h"
#include "control/run_registry.h"
#include "control/run_settlement.h"
#include "control/session_event.h"
#include "support/text.h"
#include "support/uuid.h"
#include "volume/vault_state.h"

namespace quorl::control {
namespace {

constexpr std::string_view kStartLine = "正在由 Mac 系统控制宿主核验并启动……";

json stop_request(const std::string& key, const std::string& run_id) {
  return {{"environmentID", key}, {"operation", "stop"}, {"runID", run_id}};
}

bool outcome_is(const Result<json>& response, std::string_view outcome) {
  return response && response->value("outcome", json()) == outcome;
}

bool blocks_start(const EnvironmentRun* run) {
  return run && run->phase != RunPhase::Ended;
}

// The host's readiness for this environment in this workspace; answers its digest.
Result<std::string> check_host(NativeControl& native, const std::string& key,
                               const std::string& workspace) {
  auto observation = QUORL_TRY(observe_native_status(native, key, std::nullopt));
  auto bound = observation.find("workspacePath");
  if (bound == observation.end() || !bound->is_string() || *bound != workspace)
    return fail(kOtherWorkspace);
  if (observation.value("phase", json()) != "ready") return fail(protection_reasons(observation));
  auto digest = observation.find("configurationSHA256");
  if (digest == observation.end() || !digest->is_string()) return fail("未取得当前环境配置摘要");
  return digest->get<std::string>();
}

// Records the new run under `key` unless another run of the environment came first.
bool record_new_run(RunRegistry& runs, fw::AppHandle& app, const std::string& key,
                    const std::string& run_id) {
  auto locked = runs.lock();
  if (blocks_start(locked.find(key))) return false;
  EnvironmentRun run{
      .lines = {std::string(kStartLine)},
      .run_id = run_id,
      .phase = RunPhase::Running,
      .stage = RunStage::Starting,
  };
  emit_session(app, key, run);
  locked.insert(key, std::move(run));
  return true;
}

// Asks the host to start the run generation, and to clean it up again unless the run is still
// live once the host has answered (a stop or a lost heartbeat may have come in between).
Settlement start_and_settle(NativeControl& native, RunRegistry& runs, const std::string& key,
                            const std::string& run_id, const std::string& digest) {
  Settlement settlement{.start = native_call(native, {{"configurationSHA256", digest},
                                                      {"environmentID", key},
                                                      {"operation", "start"},
                                                      {"runID", run_id}})};
  settlement.reported = outcome_is(settlement.start, "started");
  bool live;
  {
    auto locked = runs.lock();
    live = is_live_generation(locked.find(key), run_id);
  }
  if (settlement.reported && live) return settlement;
  settlement.stop_sent = true;
  settlement.cleaned = outcome_is(native_call(native, stop_request(key, run_id)), "stopped");
  return settlement;
}

// Settles the record of the start's run generation and tells the pages.
Status finish_run(RunRegistry& runs, fw::AppHandle& app, const std::string& key,
                  const std::string& run_id, const Settlement& settlement) {
  auto locked = runs.lock();
  EnvironmentRun* run = locked.find_generation(key, run_id);
  if (!run) return fail("启动结果已过期");
  auto settled = settle_run(*run, settlement);
  emit_session(app, key, *run);
  return settled;
}

}  // namespace

Status start_environment(NativeControl& native, const core::Core& core, fw::AppHandle& app,
                         std::string_view id, std::string_view client,
                         const std::optional<std::string>& open) {
  if (!client.empty() || open)
    return fail("此 Mac 系统入口当前只支持环境浏览器；应用联动与网页转交仍待接入。");
  auto key = uuid::canonical(id);
  if (!key) return fail(kInvalidEnvironment);
  // Held to the end, so the workspace cannot be locked while the start is under way.
  auto volume = QUORL_TRY(core.volume.active_volume());
  std::string workspace = (volume.root() / "Workspace").native();
  if (text::lossy_utf8(workspace) != workspace) return fail("当前账号工作区路径无效");

  auto digest = QUORL_TRY(check_host(native, *key, workspace));
  RunRegistry& runs = *core.runs;
  {
    auto locked = runs.lock();
    if (blocks_start(locked.find(*key))) return fail(kRunningOrCleaning);
  }
  auto reserved =
      QUORL_TRY(native_call(native, {{"environmentID", *key}, {"operation", "reserve"}}));
  auto run_id = QUORL_TRY(parse_reservation(reserved, *key, workspace));
  if (!record_new_run(runs, app, *key, run_id)) {
    // Another start of the environment came first: give back the reservation made here.
    (void)native_call(native, stop_request(*key, run_id));
    return fail(kRunningOrCleaning);
  }
  auto settlement = start_and_settle(native, runs, *key, run_id, digest);
  return finish_run(runs, app, *key, run_id, settlement);
}

}  // namespace quorl::control

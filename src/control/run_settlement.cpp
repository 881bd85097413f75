/*
 * Turns a Settlement into the run's final state. It admits the run when no stop was sent and the
 * run is still Running. Otherwise it ends the run as a confirmed cancellation or as a failure.
 */
#include "control/run_settlement.h"

#include <string>

#include "control/protection_reasons.h"

namespace quorl::control {
namespace {

constexpr std::string_view kAdmittedLine = "系统控制宿主已确认此运行代次启动。";
constexpr std::string_view kCancelled = "启动已取消，系统控制宿主已确认清理。";

}  // namespace

Status settle_run(EnvironmentRun& run, const Settlement& settlement) {
  if (!settlement.stop_sent && run.phase == RunPhase::Running) {
    run.admitted = true;
    run.stage = RunStage::Admitted;
    push_line(run, std::string(kAdmittedLine));
    return {};
  }
  std::string failure =
      settlement.start
          ? protection_reasons(settlement.start->value("observation", nlohmann::json()))
          : settlement.start.error();
  // Cancellation needs both a reported start and a confirmed stop; a failed start that was cleaned
  // up becomes Ended but stays failed.
  bool cancelled = settlement.reported && settlement.cleaned;
  run.admitted = false;
  run.phase = settlement.cleaned ? RunPhase::Ended : RunPhase::Stopping;
  run.failed = !cancelled;
  run.ended = cancelled ? std::string(kCancelled) : failure;
  if (cancelled) return {};
  return fail(failure);
}

}  // namespace quorl::control

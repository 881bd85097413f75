#include <nlohmann/json.hpp>

#include "commands/commands.h"
#include "commands/common.h"
#include "ids.h"

namespace quorl::standin::commands {

// The folder an AI coding agent client keeps for one environment, inside that
// environment's profile, answered as one JSON string.
Answer memory_profile(Context& context, const Arguments& arguments) {
  const std::string& environment_id = arguments.positionals[0];
  const std::string& client = arguments.positionals[1];
  if (!is_canonical_uuid(environment_id)) return fail("环境编号无效：" + environment_id);
  if (client != "codex" && client != "claude-code") return fail("不支持的客户端：" + client);

  auto session = context.open_session();
  if (!session) return fail(session.error());
  auto environment = existing_environment(session->data(), environment_id);
  if (!environment) return fail(environment.error());
  const auto folder = context.workspace.profile_dir(environment_id) / "AgentClients" / client;
  QUORL_TRY(ensure_private_folder(folder));
  return nlohmann::json(folder.string())
      .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorl::standin::commands

#include "method_table.h"

#include "agent_access.h"
#include "app_lock.h"
#include "catalogue.h"
#include "file_actions.h"
#include "handoff.h"
#include "project_grants.h"
#include "proposals.h"
#include "records.h"
#include "skills.h"
#include "snapshot.h"
#include "workspace_state.h"

namespace memory_standin {
namespace {

// Answers its arguments: lets the client's tests see exactly what arrived.
json echo(Store&, const json& args) {
  return args;
}

// Every method the service answers, one line each. Methods of the settings, library, transfer,
// backup and recovery screens live in settings/ and are listed in their own block.
constexpr Method kMethods[] = {
    // The app lock.
    {"appLockState", app_lock::state, Access::Open},
    {"unlockApp", app_lock::unlock, Access::Open},
    {"resetAppLock", app_lock::reset, Access::Open},
    {"lockApp", app_lock::lock, Access::Open},
    {"setupAppLock", app_lock::setup},
    {"disableAppLock", app_lock::disable},
    {"setAppLockIdle", app_lock::set_idle},

    // Status and projects.
    {"snapshot", snapshot_method, Access::Open},
    {"workspaceState", workspace_state_method},
    {"projectAgentStatus", project_grants::status},
    {"connectProjectAgent", project_grants::connect},

    // The memory page: files, records, skills, suggestions.
    {"catalogList", catalogue::list},
    {"catalogDirectory", catalogue::directory},
    {"catalogRead", catalogue::read},
    {"fileAction", file_action},
    {"notebookState", records::notebook_state},
    {"saveNote", records::save_note},
    {"noteHistory", records::note_history},
    {"exportHandoff", export_handoff},
    {"listSkills", skills::list},
    {"skillDetail", skills::detail},
    {"saveSkill", skills::save},
    {"memoryProposals", proposals::list},
    {"resolveMemoryProposal", proposals::resolve},

    // AI access.
    {"agentAccess", agent_access::state},
    {"agentClientsAvailable", agent_access::available},
    {"connectAgent", agent_access::connect},
    {"revokeAgentClient", agent_access::revoke},
    {"saveAgentClient", agent_access::save_client},
    {"selectAgentClient", agent_access::select},

    // Settings, libraries, transfers, backup and recovery.

    // For the client's tests.
    {"echo", echo, Access::Open},
};

}  // namespace

const Method* find_method(std::string_view name) {
  for (const auto& method : kMethods)
    if (method.name == name) return &method;
  return nullptr;
}

}  // namespace memory_standin

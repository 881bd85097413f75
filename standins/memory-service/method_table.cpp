/*
 * Holds the service's table of method names, each paired with its handler and whether it may run
 * while the app lock is locked, and finds an entry by name. Entries that give no access take the
 * Method default, Unlocked. Only appLockState, unlockApp, resetAppLock, lockApp, snapshot, cancel,
 * cancelCloudBackup and echo are marked Open. The table is a constexpr array of string views and
 * function pointers, so it is fixed at compile time and holds no state. The pointers that
 * find_method hands out point into it and stay valid for the whole program.
 */
#include "method_table.h"

#include "agent_access.h"
#include "app_lock.h"
#include "catalogue.h"
#include "file_actions.h"
#include "handoff.h"
#include "project_grants.h"
#include "proposals.h"
#include "records.h"
#include "settings/settings_methods.h"
#include "skills.h"
#include "snapshot.h"
#include "workspace_state.h"

namespace memory_standin {
namespace {

// Answers its arguments: lets the client's tests see exactly what arrived.
json echo(Store&, const json& args) {
  // Ignores the store and hands back the arguments JSON unchanged, so a caller sees exactly what
  // the service received. Because it is Open, it answers even while the app is locked.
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
    {"createLibrary", settings::create_library},
    {"updateLibrary", settings::update_library},
    {"attachBackup", settings::attach_backup},
    {"saveProfile", settings::save_profile},
    {"listCloudLibraries", settings::list_cloud_libraries},
    {"initializeLibrary", settings::initialize_library},
    {"createCustomDirectory", settings::create_custom_directory},
    {"setDirectorySync", settings::set_directory_sync},
    {"listFiles", settings::list_files},
    {"sync", settings::sync},
    {"cancel", settings::cancel, Access::Open},
    {"backupCloudLibraries", settings::backup_cloud_libraries},
    {"cancelCloudBackup", settings::cancel_cloud_backup, Access::Open},
    {"conflicts", settings::conflicts},
    {"resolve", settings::resolve},
    {"verify", settings::verify},
    {"history", settings::history},
    {"restore", settings::restore},
    {"readPreview", settings::read_preview},
    {"listBackupSets", settings::list_backup_sets},
    {"listRecoveryFiles", settings::list_recovery_files},
    {"recoveryHistory", settings::recovery_history},
    {"restoreBackup", settings::restore_backup},
    {"retryRecovery", settings::retry_recovery},
    {"recoveryJobs", settings::recovery_jobs},
    {"openRecovery", settings::open_recovery},
    {"chooseDirectory", settings::choose_directory},
    {"chooseImportFiles", settings::choose_import_files},
    {"localConversations", settings::local_conversations},
    {"importLocalConversations", settings::import_local_conversations},
    {"previewImport", settings::preview_import},
    {"executeImport", settings::execute_import},
    {"exportBrain", settings::export_brain},
    {"brainJobs", settings::brain_jobs},
    {"createBrain", settings::create_brain},
    {"createProject", settings::create_project},
    {"updateProject", settings::update_project},
    {"saveWorkspacePreferences", settings::save_workspace_preferences},
    {"previewWorkspaceSettings", settings::preview_workspace_settings},
    {"previewPreviousWorkspaceSettings", settings::preview_previous_workspace_settings},
    {"previewWorkspaceConfiguration", settings::preview_workspace_configuration},
    {"applyWorkspaceSettings", settings::apply_workspace_settings},
    {"exportWorkspaceConfiguration", settings::export_workspace_configuration},
    {"refreshKnowledge", settings::refresh_knowledge},
    {"relocateBrain", settings::relocate_brain},
    {"configurationBackups", settings::configuration_backups},
    {"createConfigurationBackup", settings::create_configuration_backup},
    {"restoreConfigurationBackup", settings::restore_configuration_backup},
    {"openConfigurationBackups", settings::open_configuration_backups},
    {"setLogin", settings::set_login},
    {"openWorkspace", settings::open_workspace},

    // For the client's tests.
    {"echo", echo, Access::Open},
};

}  // namespace

// Compares names exactly, case included: "sync" finds the sync entry but "Sync" finds nothing.
// With a duplicate name the earlier entry wins and the later one can never be reached, so a new
// method needs a name not already in the table.
const Method* find_method(std::string_view name) {
  // A linear scan from the top. Table order matters only for lookup cost and for which duplicate
  // shadows the other.
  for (const auto& method : kMethods)
    if (method.name == name) return &method;
  // An unknown name gives null rather than throwing, so the caller must check before it touches
  // handler or access.
  return nullptr;
}

}  // namespace memory_standin

#pragma once

#include <nlohmann/json.hpp>

#include "store.h"

// The methods of the settings, library, transfer, backup and recovery screens. Each reads its
// positional arguments, works on the data in the volume and answers its result, or refuses with
// the text the user sees.
namespace memory_standin::settings {

using json = nlohmann::json;

// Libraries, connections and folders.
json create_library(Store& store, const json& args);        // createLibrary {form}
json update_library(Store& store, const json& args);        // updateLibrary id, changes
json attach_backup(Store& store, const json& args);         // attachBackup id, connection
json save_profile(Store& store, const json& args);          // saveProfile {form}
json list_cloud_libraries(Store& store, const json& args);  // listCloudLibraries connection
json initialize_library(Store& store, const json& args);    // initializeLibrary id
json create_custom_directory(Store& store,
                             const json& args);           // createCustomDirectory id, name, sync
json set_directory_sync(Store& store, const json& args);  // setDirectorySync id, path, sync
json list_files(Store& store, const json& args);          // listFiles id, folder?

// Backup, synchronisation, conflicts and file versions.
json sync(Store& store, const json& args);                    // sync id?
json cancel(Store& store, const json& args);                  // cancel
json backup_cloud_libraries(Store& store, const json& args);  // backupCloudLibraries [ids]
json cancel_cloud_backup(Store& store, const json& args);     // cancelCloudBackup
json conflicts(Store& store, const json& args);               // conflicts id
json resolve(Store& store, const json& args);                 // resolve id, path, choice
json verify(Store& store, const json& args);                  // verify id, path?
json history(Store& store, const json& args);                 // history id, path
json restore(Store& store, const json& args);                 // restore id, path, revision
json read_preview(Store& store, const json& args);            // readPreview id, path

// Recovery from a backup.
json list_backup_sets(Store& store, const json& args);     // listBackupSets {profileId, libraryId}
json list_recovery_files(Store& store, const json& args);  // listRecoveryFiles {…}
json recovery_history(Store& store, const json& args);     // recoveryHistory {…}, path
json restore_backup(Store& store, const json& args);       // restoreBackup {…}
json retry_recovery(Store& store, const json& args);       // retryRecovery job
json recovery_jobs(Store& store, const json& args);        // recoveryJobs
json open_recovery(Store& store, const json& args);        // openRecovery job

// Pickers.
json choose_directory(Store& store, const json& args);     // chooseDirectory
json choose_import_files(Store& store, const json& args);  // chooseImportFiles

// Transfers: imports, exports and their jobs.
json local_conversations(Store& store, const json& args);  // localConversations
json import_local_conversations(Store& store, const json& args);
json preview_import(Store& store, const json& args);  // previewImport {…}
json execute_import(Store& store, const json& args);  // executeImport preview, folder?
json export_brain(Store& store, const json& args);    // exportBrain {…}
json brain_jobs(Store& store, const json& args);      // brainJobs

// Project libraries and projects.
json create_brain(Store& store, const json& args);    // createBrain {path, name}
json create_project(Store& store, const json& args);  // createProject {…}
json update_project(Store& store, const json& args);  // updateProject {…}
json save_workspace_preferences(Store& store, const json& args);
json preview_workspace_settings(Store& store, const json& args);
json preview_previous_workspace_settings(Store& store, const json& args);
json preview_workspace_configuration(Store& store, const json& args);
json apply_workspace_settings(Store& store, const json& args);
json export_workspace_configuration(Store& store, const json& args);
json refresh_knowledge(Store& store, const json& args);
json relocate_brain(Store& store, const json& args);  // relocateBrain {…}

// Configuration backups, start at login, the test workspace.
json configuration_backups(Store& store, const json& args);
json create_configuration_backup(Store& store, const json& args);
json restore_configuration_backup(Store& store, const json& args);
json open_configuration_backups(Store& store, const json& args);
json set_login(Store& store, const json& args);       // setLogin flag
json open_workspace(Store& store, const json& args);  // openWorkspace

}  // namespace memory_standin::settings

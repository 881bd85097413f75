# The methods of the settings, library, transfer, backup and recovery screens, part of the
# stand-in's library. Included from the stand-in's CMakeLists.txt.
target_sources(quorl_memory_standin_core PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/backup_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/common.cpp
  ${CMAKE_CURRENT_LIST_DIR}/configuration_backups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connection_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/connections.cpp
  ${CMAKE_CURRENT_LIST_DIR}/content_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/conversations.cpp
  ${CMAKE_CURRENT_LIST_DIR}/edits_during_sync.cpp
  ${CMAKE_CURRENT_LIST_DIR}/export_target.cpp
  ${CMAKE_CURRENT_LIST_DIR}/folder_rules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/guarded_changes.cpp
  ${CMAKE_CURRENT_LIST_DIR}/import_items.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/library_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/login_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/object_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/package.cpp
  ${CMAKE_CURRENT_LIST_DIR}/parsed_sets.cpp
  ${CMAKE_CURRENT_LIST_DIR}/pickers.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recovery_jobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/recovery_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/remote_library.cpp
  ${CMAKE_CURRENT_LIST_DIR}/schedule.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scheduled_runs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/shared_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/stale_temporaries.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sync_plan.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sync_run.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sync_state.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfer_jobs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transfer_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/unreadable_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workspace_methods.cpp
  ${CMAKE_CURRENT_LIST_DIR}/workspace_settings_methods.cpp
)
# Processes (zenity, the folder opener), digests, base64 and Unicode text of the client's own
# support library.
target_link_libraries(quorl_memory_standin_core PUBLIC quorl_support)

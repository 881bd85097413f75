# Opening the workspace: the encrypted disk image, its lock protection and the vault commands.

# The stand-in disk-image tool lies inside that stand-in's own build folder.
set(QUORL_DISK_IMAGE_TOOL ${QUORL_STANDIN_DIR}/disk-image/disk-image CACHE INTERNAL
    "The disk-image tool the client runs")
# The path becomes a bare word of the lock-protection script, so it must need no quoting.
if(NOT QUORL_DISK_IMAGE_TOOL MATCHES "^[A-Za-z0-9_./+-]+$")
  message(FATAL_ERROR "The build folder's path must hold only letters, digits and _./+- "
                      "(it becomes part of a shell script): ${QUORL_DISK_IMAGE_TOOL}")
endif()

# The script is handed to /bin/sh -c as it stands: a line feed, five lines, no final line feed.
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/lock_protection.sh.in
               ${CMAKE_CURRENT_BINARY_DIR}/lock_protection.sh @ONLY)
file(READ ${CMAKE_CURRENT_BINARY_DIR}/lock_protection.sh QUORL_LOCK_PROTECTION_SCRIPT)
string(REGEX REPLACE "\n$" "" QUORL_LOCK_PROTECTION_SCRIPT "${QUORL_LOCK_PROTECTION_SCRIPT}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_CURRENT_SOURCE_DIR}/lock_protection.sh.in)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/build_paths.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/vault/build_paths.h @ONLY)

add_library(quorl_vault STATIC
  attach_workspace.cpp
  disk_image_tool.cpp
  folder_entries.cpp
  image_status.cpp
  lock_protection.cpp
  mount_confirmation.cpp
  mount_point.cpp
  private_dir.cpp
  stale_mounts.cpp
  vault_commands.cpp
  vault_open.cpp
  workspace_paths.cpp
)
target_include_directories(quorl_vault PUBLIC ${CMAKE_SOURCE_DIR}/src
                           ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_link_libraries(quorl_vault PUBLIC quorl_vault_state quorl_account quorl_memory
                      quorl_dispatch quorl_framework_core quorl_support PkgConfig::PLIST)

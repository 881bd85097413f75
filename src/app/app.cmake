# The application context and the embedded pages, generated from the project's data by the
# embed-assets tool at build time: nothing of it is read from disk when the client runs.
set(QUORL_GENERATED_DIR ${CMAKE_CURRENT_BINARY_DIR}/generated)

# The built project-memory pages, when a build provides them, are served under "memory/".
set(QUORL_MEMORY_PAGES_DIR "" CACHE PATH "Built project-memory pages embedded under memory/")
set(QUORL_MEMORY_PAGES_DEPENDS "" CACHE STRING "Files or targets that produce QUORL_MEMORY_PAGES_DIR")

# The pages are laid out as served before they are embedded: the workspace page's scripts and
# style sheets are joined into "app.js" and "app.css" (stage-pages.cmake).
set(QUORL_PAGES_DIR ${CMAKE_CURRENT_BINARY_DIR}/pages CACHE INTERNAL "The pages as served")
set(QUORL_STAGE_PAGES ${CMAKE_CURRENT_SOURCE_DIR}/stage-pages.cmake CACHE INTERNAL
    "Lays out frontend/ as served")
file(GLOB_RECURSE QUORL_FRONTEND_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frontend/*)
set(QUORL_EXTRA_ASSET_ARGS)
if(QUORL_MEMORY_PAGES_DIR)
  set(QUORL_EXTRA_ASSET_ARGS --extra ${QUORL_MEMORY_PAGES_DIR} memory)
endif()
add_custom_command(
  OUTPUT ${QUORL_GENERATED_DIR}/embedded_assets.cpp
  COMMAND ${CMAKE_COMMAND} -D SOURCE=${CMAKE_SOURCE_DIR}/frontend -D OUTPUT=${QUORL_PAGES_DIR}
          -P ${QUORL_STAGE_PAGES}
  COMMAND quorl_embed_assets assets --root ${QUORL_PAGES_DIR} ${QUORL_EXTRA_ASSET_ARGS}
          --function embedded_assets --output ${QUORL_GENERATED_DIR}/embedded_assets.cpp
  DEPENDS quorl_embed_assets ${QUORL_STAGE_PAGES} ${QUORL_FRONTEND_FILES}
          ${QUORL_MEMORY_PAGES_DEPENDS}
  COMMENT "Embedding the front-end pages"
  VERBATIM)

file(GLOB_RECURSE QUORL_CONTEXT_FILES CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/app/*
  ${CMAKE_SOURCE_DIR}/icons/*
  ${CMAKE_SOURCE_DIR}/src/framework/manifests/*)
add_custom_command(
  OUTPUT ${QUORL_GENERATED_DIR}/embedded_context.cpp
  COMMAND quorl_embed_assets context
          --config ${CMAKE_SOURCE_DIR}/app/config.json
          --capabilities ${CMAKE_SOURCE_DIR}/app/capabilities
          --manifests ${CMAKE_SOURCE_DIR}/src/framework/manifests
          --project-root ${CMAKE_SOURCE_DIR}
          --output ${QUORL_GENERATED_DIR}/embedded_context.cpp
  DEPENDS quorl_embed_assets ${QUORL_CONTEXT_FILES}
  COMMENT "Embedding the application context"
  VERBATIM)

add_library(quorl_app_context STATIC
  app_context.cpp
  asset_table.cpp
  ${QUORL_GENERATED_DIR}/embedded_assets.cpp
  ${QUORL_GENERATED_DIR}/embedded_context.cpp)
target_include_directories(quorl_app_context PUBLIC ${CMAKE_SOURCE_DIR}/src)
# The page-API scripts come from the framework.
target_link_libraries(quorl_app_context PUBLIC quorl_framework_core quorl_framework_page_api
  PkgConfig::BROTLI)

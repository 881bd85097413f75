# Lays out the pages as the client serves them, from the front-end source folder:
#   cmake -D SOURCE=<frontend> -D OUTPUT=<folder> -P stage-pages.cmake
#
# Every file of SOURCE is copied as it is, except the two source folders of the workspace page:
# the scripts of "workspace/" are joined in name order into the one "app.js", wrapped in one
# strict function scope so they share their names with each other and with no other script, and
# the style sheets of "styles/" are joined in name order into the one "app.css". Neither folder
# is served on its own. The page-logic tests run this same script, so they load the same app.js.
cmake_minimum_required(VERSION 3.25)

if(NOT SOURCE OR NOT OUTPUT)
  message(FATAL_ERROR "usage: cmake -D SOURCE=<frontend> -D OUTPUT=<folder> -P stage-pages.cmake")
endif()
get_filename_component(SOURCE "${SOURCE}" ABSOLUTE)
get_filename_component(OUTPUT "${OUTPUT}" ABSOLUTE)
if(NOT IS_DIRECTORY "${SOURCE}")
  message(FATAL_ERROR "front-end folder ${SOURCE} is not a folder")
endif()

foreach(joined IN ITEMS app.js app.css)
  if(EXISTS "${SOURCE}/${joined}")
    message(FATAL_ERROR "${SOURCE}/${joined} would hide the joined ${joined}: "
                        "put its parts in workspace/ or styles/")
  endif()
endforeach()

file(REMOVE_RECURSE "${OUTPUT}")
file(MAKE_DIRECTORY "${OUTPUT}")

file(GLOB_RECURSE files RELATIVE "${SOURCE}" "${SOURCE}/*")
foreach(file IN LISTS files)
  if(file MATCHES "^(workspace|styles)/")
    continue()
  endif()
  get_filename_component(folder "${OUTPUT}/${file}" DIRECTORY)
  file(COPY "${SOURCE}/${file}" DESTINATION "${folder}")
endforeach()

# The files of one source folder with the given extension, sorted by name (byte order).
function(parts_of folder extension out)
  file(GLOB parts LIST_DIRECTORIES false "${SOURCE}/${folder}/*.${extension}")
  list(SORT parts COMPARE STRING)
  set(${out} "${parts}" PARENT_SCOPE)
endfunction()

parts_of(workspace js scripts)
set(script "// Joined at build time from frontend/workspace/, in name order. Edit those files.\n")
string(APPEND script "(() => {\n\"use strict\";\n")
foreach(part IN LISTS scripts)
  get_filename_component(name "${part}" NAME)
  file(READ "${part}" text)
  string(APPEND script "\n// ---- workspace/${name}\n${text}")
  if(NOT text MATCHES "\n$")
    string(APPEND script "\n")
  endif()
endforeach()
string(APPEND script "})();\n")
file(WRITE "${OUTPUT}/app.js" "${script}")

parts_of(styles css sheets)
set(sheet "/* Joined at build time from frontend/styles/, in name order. Edit those files. */\n")
foreach(part IN LISTS sheets)
  get_filename_component(name "${part}" NAME)
  file(READ "${part}" text)
  string(APPEND sheet "\n/* ---- styles/${name} */\n${text}")
  if(NOT text MATCHES "\n$")
    string(APPEND sheet "\n")
  endif()
endforeach()
file(WRITE "${OUTPUT}/app.css" "${sheet}")

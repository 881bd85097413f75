# Turns the standard-layout data file the pages import into a header of bytes, so the service
# makes exactly the folders the pages list. Called as:
# cmake -DSOURCE=<standard-layouts.json> -DOUTPUT=<header> -P embed_layouts.cmake
file(READ ${SOURCE} bytes HEX)
string(LENGTH "${bytes}" hex_length)
math(EXPR length "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," array "${bytes}")
set(text "#pragma once\n// Generated from the pages' standard-layouts.json; edit that file instead.\n#include <string_view>\n\n")
string(APPEND text "namespace memory_standin::embedded {\n")
string(APPEND text "inline constexpr unsigned char kStandardLayouts[] = {${array}};\n")
string(APPEND text "inline std::string_view standard_layouts_json() {\n")
string(APPEND text "  return {reinterpret_cast<const char*>(kStandardLayouts), ${length}};\n}\n")
string(APPEND text "}  // namespace memory_standin::embedded\n")
file(WRITE ${OUTPUT}.tmp "${text}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)

# Writes the header that pins the control library's SHA-256 into the client. The header is
# rewritten only when the digest changes, so an unchanged library rebuilds nothing.
file(SHA256 "${LIBRARY}" digest)
set(content "#pragma once

#include <string_view>

namespace quorl::control {

// The SHA-256 of the native control library this build was made with.
inline constexpr std::string_view kControlLibrarySha256 = \"${digest}\";

}  // namespace quorl::control
")
set(previous "")
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
endif()
if(NOT previous STREQUAL content)
  file(WRITE "${OUTPUT}" "${content}")
endif()

/*
 * Builds a CSP hash source by Base64-encoding a script's SHA-256 digest.
 */
#include "script_source.h"

#include "support/base64.h"
#include "support/sha256.h"

namespace quorl::embed {

std::string sha256_source(std::string_view script) {
  return "'sha256-" + base64::encode(sha256::bytes(script)) + "'";
}

}  // namespace quorl::embed

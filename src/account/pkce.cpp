/*
 * Produces the PKCE verifier, the state and the S256 challenge; each goes through
 * encode_pkce_bytes, so each 32-byte input, two 16-byte UUIDs or one SHA-256 digest, becomes 43
 * characters.
 */
#include "account/pkce.h"

#include "support/base64.h"
#include "support/sha256.h"
#include "support/uuid.h"

namespace quorl::account {

std::string encode_pkce_bytes(std::string_view bytes) {
  return base64::encode_url_unpadded(bytes);
}

std::string make_pkce_text() {
  std::string bytes;
  for (int i = 0; i < 2; ++i) {
    auto id = uuid::random_v4();
    bytes.append(reinterpret_cast<const char*>(id.data()), id.size());
  }
  return encode_pkce_bytes(bytes);
}

std::string code_challenge(std::string_view verifier) {
  return encode_pkce_bytes(sha256::bytes(verifier));
}

}  // namespace quorl::account

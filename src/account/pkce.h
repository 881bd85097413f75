#pragma once

#include <string>
#include <string_view>

namespace quorl::account {

// 32 bytes as 43 characters of the URL-safe base64 alphabet, without padding.
std::string encode_pkce_bytes(std::string_view bytes);

// A fresh 43-character secret (the PKCE verifier or the state): the bytes of two new random
// version-4 UUIDs, encoded as above.
std::string make_pkce_text();

// The S256 challenge of a verifier: its SHA-256 digest, encoded as above.
std::string code_challenge(std::string_view verifier);

}  // namespace quorl::account

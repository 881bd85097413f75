#pragma once

#include <string>

namespace quorl::standin {

// True when `signature_b64` is a valid Ed25519 signature of `message`'s bytes under the key
// whose SubjectPublicKeyInfo is `public_key_b64` (both standard base64).
bool verify_device_proof(const std::string& message, const std::string& public_key_b64,
                         const std::string& signature_b64);

}  // namespace quorl::standin

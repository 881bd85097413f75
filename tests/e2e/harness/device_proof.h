#pragma once

#include <string_view>

#include "webdriver.h"

namespace quorl::e2e {

// Makes a device proof in the driven page the way the vault page does: a fresh Ed25519 key pair
// in WebCrypto, the message's UTF-8 bytes signed, the public key as SubjectPublicKeyInfo, both in
// standard base64. Answers {message, publicKey, signature}.
[[nodiscard]] Result<json> make_device_proof(WebDriver& driver, std::string_view message);

}  // namespace quorl::e2e

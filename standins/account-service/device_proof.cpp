/*
 * Checks a device's Ed25519 signature with OpenSSL; the key comes as base64 DER
 * SubjectPublicKeyInfo, and any failure, from decoding on, answers false. The deleters free the
 * key and context on every return.
 */
#include "device_proof.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>

#include "support/base64.h"

namespace quorl::standin {
namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct DigestDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

}  // namespace

bool verify_device_proof(const std::string& message, const std::string& public_key_b64,
                         const std::string& signature_b64) {
  auto der = base64::decode(public_key_b64);
  auto signature = base64::decode(signature_b64);
  // An Ed25519 signature is always 64 bytes.
  if (!der || !signature || signature->size() != 64) return false;
  const auto* cursor = reinterpret_cast<const unsigned char*>(der->data());
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(
      d2i_PUBKEY(nullptr, &cursor, static_cast<long>(der->size())));
  // d2i_PUBKEY moves cursor past what it read; demanding it reach the end refuses DER with
  // trailing bytes.
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519 ||
      cursor != reinterpret_cast<const unsigned char*>(der->data()) + der->size())
    return false;
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
    return false;
  return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
                          signature->size(), reinterpret_cast<const unsigned char*>(message.data()),
                          message.size()) == 1;
}

}  // namespace quorl::standin

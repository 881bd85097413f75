/*
 * Holds an Ed25519 key made at construction and signs messages with it. The result is JSON holding
 * the message, the DER-encoded public key and the signature, the last two in base64. The OpenSSL
 * key sits behind the private Key type, which frees it when the DeviceKey is destroyed.
 */
#include "device_key.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <stdexcept>

#include "support/base64.h"

namespace quorl::account::testing {

struct DeviceKey::Key {
  EVP_PKEY* pkey = nullptr;
  ~Key() { EVP_PKEY_free(pkey); }
};

DeviceKey::DeviceKey() : key_(std::make_unique<Key>()) {
  // If key generation fails, the constructor throws, so a DeviceKey that exists always holds a
  // key.
  key_->pkey = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
  if (!key_->pkey) throw std::runtime_error("cannot make an Ed25519 key");
}

DeviceKey::~DeviceKey() = default;

nlohmann::json DeviceKey::proof(const std::string& message) const {
  unsigned char* der = nullptr;
  // Given a null output pointer, i2d_PUBKEY allocates the DER buffer itself; the bytes are copied
  // into a string and the buffer is then freed.
  int der_length = i2d_PUBKEY(key_->pkey, &der);
  std::string public_key(reinterpret_cast<char*>(der), static_cast<size_t>(der_length));
  OPENSSL_free(der);

  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                  EVP_MD_CTX_free);
  // Ed25519 signatures are 64 bytes. The digest argument is null because Ed25519 signs the whole
  // message in one call.
  unsigned char signature[64];
  size_t signature_length = sizeof signature;
  EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_->pkey);
  EVP_DigestSign(context.get(), signature, &signature_length,
                 reinterpret_cast<const unsigned char*>(message.data()), message.size());
  return {{"message", message},
          {"publicKey", base64::encode(public_key)},
          {"signature",
           base64::encode(std::string_view(reinterpret_cast<char*>(signature), signature_length))}};
}

}  // namespace quorl::account::testing

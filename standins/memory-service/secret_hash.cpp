/*
 * Keeps the app lock's secrets as salted PBKDF2-HMAC-SHA256 digests, and makes and normalizes
 * recovery codes. hash_secret draws a fresh 16-byte salt and derives a 32-byte digest with 120,000
 * iterations. It stores salt, digest and count in a JSON object, with salt and digest as hex.
 * secret_matches decodes that object, derives again with the stored salt and count, and compares
 * the result in constant time. Recovery codes come from 20 random bytes mapped onto a 32-symbol
 * alphabet. Typed codes are compared after normalized_recovery_code strips separators and raises
 * case.
 */
#include "secret_hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <vector>

#include "ids.h"

namespace memory_standin {
namespace {

constexpr int kIterations = 120'000;
constexpr std::size_t kSaltBytes = 16;
constexpr std::size_t kHashBytes = 32;

// Only lowercase hex digits are accepted. An odd length or any other character gives an empty
// vector, which secret_matches treats as a mismatch.
std::vector<unsigned char> unhex(std::string_view text) {
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::vector<unsigned char> bytes;
  if (text.size() % 2 != 0) return {};
  for (std::size_t i = 0; i < text.size(); i += 2) {
    int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return {};
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return bytes;
}

// iterations must be positive, and secret_matches checks this before calling.
std::vector<unsigned char> derive(std::string_view secret, const std::vector<unsigned char>& salt,
                                  int iterations) {
  std::vector<unsigned char> out(kHashBytes);
  PKCS5_PBKDF2_HMAC(secret.data(), static_cast<int>(secret.size()), salt.data(),
                    static_cast<int>(salt.size()), iterations, EVP_sha256(),
                    static_cast<int>(out.size()), out.data());
  return out;
}

}  // namespace

json hash_secret(std::string_view secret) {
  std::vector<unsigned char> salt(kSaltBytes);
  RAND_bytes(salt.data(), static_cast<int>(salt.size()));
  return {{"salt", hex_of(salt)},
          {"hash", hex_of(derive(secret, salt, kIterations))},
          {"iterations", kIterations}};
}

bool secret_matches(const json& kept, std::string_view secret) {
  if (!kept.is_object() || !kept.contains("salt") || !kept.contains("hash")) return false;
  if (!kept["salt"].is_string() || !kept["hash"].is_string()) return false;
  auto salt = unhex(kept["salt"].get<std::string>());
  auto expected = unhex(kept["hash"].get<std::string>());
  // A record without an iterations count is checked with the current count of 120,000.
  int iterations = kept.value("iterations", kIterations);
  // Refusing an empty salt or a digest of any length other than 32 also keeps the comparison below
  // from reading past expected.
  if (salt.empty() || expected.size() != kHashBytes || iterations <= 0) return false;
  auto actual = derive(secret, salt, iterations);
  // The comparison takes the same time however many leading bytes match.
  return CRYPTO_memcmp(actual.data(), expected.data(), kHashBytes) == 0;
}

std::string new_recovery_code() {
  static constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  std::vector<unsigned char> random(20);
  RAND_bytes(random.data(), static_cast<int>(random.size()));
  std::string code;
  for (std::size_t i = 0; i < random.size(); ++i) {
    // A hyphen goes before bytes 4, 8, 12 and 16. That gives five groups of four: 20 symbols plus
    // 4 hyphens, 24 characters in all.
    if (i > 0 && i % 4 == 0) code.push_back('-');
    // Each random byte picks a symbol by its remainder modulo the 32-symbol alphabet.
    code.push_back(kAlphabet[random[i] % kAlphabet.size()]);
  }
  return code;
}

std::string normalized_recovery_code(std::string_view typed) {
  std::string code;
  for (char c : typed) {
    // Hyphens, spaces and tabs are dropped and ASCII lowercase letters are raised. So "abcd efgh"
    // and "ABCD-EFGH" both become "ABCDEFGH".
    if (c == '-' || c == ' ' || c == '\t') continue;
    code.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  return code;
}

}  // namespace memory_standin

#include "device_proof.h"

namespace quorl::e2e {
namespace {

// WebKitGTK here fails about one Ed25519 key generation in a hundred with "OperationError", so
// a few are tried, as the vault page does.
constexpr std::string_view kMakeDeviceProof = R"(
  const [message, done] = arguments;
  const base64 = (buffer) => btoa(String.fromCharCode(...new Uint8Array(buffer)));
  const generate = async () => {
    for (let attempt = 1; ; ++attempt) {
      try {
        return await crypto.subtle.generateKey({name: 'Ed25519'}, false, ['sign', 'verify']);
      } catch (error) {
        if (error.name !== 'OperationError' || attempt === 5) throw error;
      }
    }
  };
  (async () => {
    const pair = await generate();
    const signature = await crypto.subtle.sign(
        {name: 'Ed25519'}, pair.privateKey, new TextEncoder().encode(message));
    const publicKey = await crypto.subtle.exportKey('spki', pair.publicKey);
    return {message, publicKey: base64(publicKey), signature: base64(signature)};
  })().then((proof) => done({proof}), (error) => done({error: String(error)}));
)";

}  // namespace

Result<json> make_device_proof(WebDriver& driver, std::string_view message) {
  auto made = driver.execute_async(kMakeDeviceProof, json::array({message}));
  if (!made) return std::unexpected(made.error());
  if (!made->contains("proof")) return fail("WebCrypto could not make the proof: " + made->dump());
  return (*made)["proof"];
}

}  // namespace quorl::e2e

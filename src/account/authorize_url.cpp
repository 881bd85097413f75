/*
 * Builds the browser sign-in address. form_encode escapes each key and value byte by byte, and
 * authorize_url joins the pairs with "&" after "/connect?". The URL carries only the challenge
 * derived from the verifier, never the verifier itself.
 */
#include "account/authorize_url.h"

#include <utility>
#include <vector>

#include "account/pkce.h"

namespace quorl::account {

std::string form_encode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    // The cast keeps bytes above 0x7F from going negative, so both nibble lookups stay within
    // kDigits; a byte of 0xE6, for instance, becomes "%E6".
    auto byte = static_cast<unsigned char>(c);
    bool kept = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                (byte >= '0' && byte <= '9') || c == '*' || c == '-' || c == '.' || c == '_';
    if (kept) {
      out += c;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kDigits[byte >> 4];
      out += kDigits[byte & 0x0F];
    }
  }
  return out;
}

std::string authorize_url(std::string_view base_url, std::string_view redirect_uri,
                          std::string_view verifier, std::string_view state, SignInPage page) {
  std::vector<std::pair<std::string_view, std::string>> pairs{
      {"client_id", "quorl"},
      {"redirect_uri", std::string(redirect_uri)},
      {"code_challenge", code_challenge(verifier)},
      {"code_challenge_method", "S256"},
      {"state", std::string(state)},
  };
  // Appended last, so the registration page differs from the sign-in page only by a trailing
  // "&mode=register".
  if (page == SignInPage::Register) pairs.emplace_back("mode", "register");
  std::string url = std::string(base_url) + "/connect?";
  for (size_t i = 0; i < pairs.size(); ++i) {
    if (i > 0) url += '&';
    url += form_encode(pairs[i].first) + "=" + form_encode(pairs[i].second);
  }
  return url;
}

}  // namespace quorl::account

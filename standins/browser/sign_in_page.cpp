/*
 * Drives the service's authorisation page as a browser would: fetches it over verified TLS, copies
 * its hidden inputs into a form, adds credentials, posts the form to /connect and takes the code
 * and state from the 303 redirect to the loopback callback. Parsing uses regular expressions, so
 * only markup in exactly the expected shape is recognised.
 */
#include "sign_in_page.h"

#include <httplib.h>

#include <random>
#include <regex>

namespace quorl::standin::browser {
namespace {

std::string html_unescaped(std::string text) {
  static const std::pair<std::string, std::string> kEntities[] = {
      {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}};
  for (const auto& [entity, plain] : kEntities) {
    for (size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + plain.size()))
      text.replace(at, entity.size(), plain);
  }
  return text;
}

std::string query_value(const std::string& query, const std::string& key) {
  httplib::Params params;
  httplib::detail::parse_query_text(query, params);
  auto found = params.find(key);
  return found == params.end() ? std::string() : found->second;
}

}  // namespace

std::expected<Redirect, std::string> follow_sign_in_page(const Options& options) {
  // The address must carry an explicit port and a query string; anything else is rejected.
  static const std::regex kUrl(R"(https://([^/:]+):([0-9]+)(/[^?]*)\?(.*))");
  std::smatch parts;
  if (!std::regex_match(options.url, parts, kUrl))
    return std::unexpected("not an authorisation address: " + options.url);
  httplib::SSLClient client(parts[1].str(), std::stoi(parts[2].str()));
  client.set_ca_cert_path(options.ca.c_str());
  client.enable_server_certificate_verification(true);
  client.set_connection_timeout(5);
  client.set_read_timeout(10);

  auto page = client.Get(parts[3].str() + "?" + parts[4].str());
  if (!page) return std::unexpected("authorisation page: " + httplib::to_string(page.error()));
  if (page->status != 200)
    return std::unexpected("authorisation page answered " + std::to_string(page->status));

  httplib::Params form;
  // Only inputs written with exactly this attribute order and quoting are picked up.
  static const std::regex kHidden(R"re(<input type="hidden" name="([^"]+)" value="([^"]*)">)re");
  for (std::sregex_iterator it(page->body.begin(), page->body.end(), kHidden), end; it != end; ++it)
    form.emplace((*it)[1].str(), html_unescaped((*it)[2].str()));
  auto mode = form.find("mode");
  if (mode != form.end() && mode->second == "register") {
    std::random_device random;
    // A random number keeps the new address apart from earlier ones, since register_user refuses
    // an email already registered.
    form.emplace("email", "new-" + std::to_string(random()) + "@quorl.test");
    form.emplace("display_name", "New Tester");
  } else {
    form.emplace("email", options.email);
  }
  form.emplace("password", options.password);

  // Uses the same client, certificate and timeouts as the page fetch; Params are sent url-encoded.
  auto submitted = client.Post("/connect", form);
  if (!submitted) return std::unexpected("sign-in form: " + httplib::to_string(submitted.error()));
  if (submitted->status != 303)
    return std::unexpected("sign-in form answered " + std::to_string(submitted->status));

  static const std::regex kReturn(R"(http://127\.0\.0\.1:([0-9]+)/velun/callback\?(.*))");
  std::smatch back;
  auto location = submitted->get_header_value("Location");
  if (!std::regex_match(location, back, kReturn))
    return std::unexpected("unexpected redirect: " + location);
  // A missing code or state becomes an empty string, not an error.
  return Redirect{.port = std::stoi(back[1].str()),
                  .code = query_value(back[2].str(), "code"),
                  .state = query_value(back[2].str(), "state")};
}

}  // namespace quorl::standin::browser

#include "routes.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include <nlohmann/json.hpp>

#include "auth_page.h"
#include "device_proof.h"
#include "support/base64.h"
#include "support/sha256.h"
#include "support/uuid.h"

namespace quorl::standin {
namespace {

using json = nlohmann::json;

constexpr const char* kJson = "application/json";
constexpr const char* kHtml = "text/html; charset=utf-8";

// The service's error codes; the client only looks at zero or not.
constexpr int kBadRequest = 40000;
// Every token-exchange failure gets this one code, so the answer never says which check failed.
constexpr int kInvalidGrant = 40001;
constexpr int kInvalidProof = 40002;
constexpr int kUnauthorised = 40100;
constexpr int kNotFound = 40400;

// The success envelope: data is null unless given and message appears only when non-empty, so
// answer(res, 200, 0) sends {"code":0,"data":null}.
void answer(httplib::Response& res, int status, int code, const json& data = nullptr,
            std::string_view message = {}) {
  json body = {{"code", code}, {"data", data}};
  if (!message.empty()) body["message"] = message;
  res.status = status;
  res.set_content(body.dump(), kJson);
}

// The failure envelope has no data member and always a message.
void refuse(httplib::Response& res, int status, int code, std::string_view message) {
  json body = {{"code", code}, {"message", message}};
  res.status = status;
  res.set_content(body.dump(), kJson);
}

// Only the exact prefix "Bearer ", with its case and single space, counts; the rest of the header
// is looked up as the token.
std::optional<User> bearer_user(Store& store, const httplib::Request& req) {
  constexpr std::string_view kBearer = "Bearer ";
  auto header = req.get_header_value("Authorization");
  if (!std::string_view(header).starts_with(kBearer)) return std::nullopt;
  return store.user_for_token(header.substr(kBearer.size()));
}

// Form encoding: letters, digits and *-._ stay, a space becomes +, and every other byte becomes
// %XX, so "a b&c" gives "a+b%26c". Bytes are read unsigned so UTF-8 bytes above 0x7F encode
// cleanly.
std::string form_encode(std::string_view text) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '*' || c == '-' || c == '.' || c == '_') {
      out += static_cast<char>(c);
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      // The high nibble gives the first digit: '&' (0x26) gives '2', then '6'.
      out += kDigits[c >> 4];
      out += kDigits[c & 0x0F];
    }
  }
  return out;
}

// Reads query or form parameters alike; an absent one is an empty string.
AuthorizationRequest authorization_from(const httplib::Request& req) {
  return {.client_id = req.get_param_value("client_id"),
          .redirect_uri = req.get_param_value("redirect_uri"),
          .code_challenge = req.get_param_value("code_challenge"),
          .code_challenge_method = req.get_param_value("code_challenge_method"),
          .state = req.get_param_value("state"),
          .mode = req.get_param_value("mode")};
}

// PKCE verifier rules: 43 to 128 characters, all unreserved.
bool verifier_is_well_formed(const std::string& verifier) {
  if (verifier.size() < 43 || verifier.size() > 128) return false;
  return std::all_of(verifier.begin(), verifier.end(), [](unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
  });
}

// Parsed without exceptions; invalid JSON or a non-object such as an array yields nothing.
std::optional<json> json_object_body(const httplib::Request& req) {
  json body = json::parse(req.body, nullptr, false);
  if (body.is_discarded() || !body.is_object()) return std::nullopt;
  return body;
}

// A missing key and a non-string value both read as empty, which the callers' checks then refuse.
std::string text_member(const json& object, const char* key) {
  auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

void serve_connect_page(const httplib::Request& req, httplib::Response& res) {
  auto request = authorization_from(req);
  if (auto problem = authorization_problem(request)) {
    res.status = 400;
    res.set_content(render_error_page(*problem), kHtml);
    return;
  }
  res.set_content(render_authorization_page(request, {}), kHtml);
}

// The POST validates again, because the hidden fields come back from the browser and may have been
// changed.
void submit_connect_form(Store& store, const httplib::Request& req, httplib::Response& res) {
  auto request = authorization_from(req);
  if (auto problem = authorization_problem(request)) {
    res.status = 400;
    res.set_content(render_error_page(*problem), kHtml);
    return;
  }
  auto email = req.get_param_value("email");
  auto password = req.get_param_value("password");
  std::optional<User> user;
  if (request.mode == "register") {
    // A failed registration shows the form again with the store's error and status 400.
    auto made = store.register_user(email, password, req.get_param_value("display_name"));
    if (!made) {
      res.status = 400;
      res.set_content(render_authorization_page(request, made.error()), kHtml);
      return;
    }
    user = *made;
  } else {
    user = store.authenticate(email, password);
    if (!user) {
      res.status = 401;
      res.set_content(render_authorization_page(request, "邮箱或密码不正确"), kHtml);
      return;
    }
  }
  // The code keeps user, callback and challenge so the token exchange can check them later.
  auto code = store.issue_code({.sub = user->sub,
                                .redirect_uri = request.redirect_uri,
                                .challenge = request.code_challenge});
  res.status = 303;
  // 303 makes the browser GET the callback; state is form-encoded while the code goes in as
  // issued.
  res.set_header("Location",
                 request.redirect_uri + "?code=" + code + "&state=" + form_encode(request.state));
}

void exchange_token(Store& store, const httplib::Request& req, httplib::Response& res) {
  auto body = json_object_body(req);
  if (!body) return refuse(res, 400, kBadRequest, "invalid_request");
  auto pending = store.take_code(text_member(*body, "code"));
  auto verifier = text_member(*body, "code_verifier");
  // The code must be known, client and callback must match its issue, and the verifier's SHA-256,
  // unpadded base64url, must equal the stored challenge.
  if (!pending || text_member(*body, "client_id") != "quorl" ||
      text_member(*body, "redirect_uri") != pending->redirect_uri ||
      !verifier_is_well_formed(verifier) ||
      base64::encode_url_unpadded(sha256::bytes(verifier)) != pending->challenge)
    return refuse(res, 400, kInvalidGrant, "invalid_grant");
  answer(res, 200, 0,
         {{"access_token", store.issue_token(pending->sub)}, {"token_type", "Bearer"}});
}

void open_workspace(Store& store, const User& user, const httplib::Request& req,
                    httplib::Response& res) {
  auto body = json_object_body(req);
  if (!body) return refuse(res, 400, kBadRequest, "invalid_request");
  auto message = text_member(*body, "message");
  auto public_key = text_member(*body, "publicKey");
  // The challenge is spent by any attempt, so a proof can never be replayed.
  if (!store.take_challenge(message, user.sub) ||
      !verify_device_proof(message, public_key, text_member(*body, "signature")))
    return refuse(res, 400, kInvalidProof, "invalid_device_proof");
  std::optional<Binding> binding;
  // With enroll=true the key is bound under the given name; otherwise it must already be bound for
  // this user, or 404.
  if (req.get_param_value("enroll") == "true") {
    binding = store.bind(user.sub, public_key, text_member(*body, "name"));
  } else {
    binding = store.binding_for_key(user.sub, public_key);
    if (!binding) return refuse(res, 404, kNotFound, "device_not_bound");
  }
  answer(res, 200, 0, {{"id", binding->id}, {"name", binding->name}});
}

// The route body of a request that needs a signed-in user.
template <class Handler>
httplib::Server::Handler signed_in(Store& store, Handler handler) {
  // The store is captured by reference and must outlive the server; the handler is copied into the
  // closure.
  return [&store, handler](const httplib::Request& req, httplib::Response& res) {
    auto user = bearer_user(store, req);
    // Without a user the wrapped handler never runs.
    if (!user) return refuse(res, 401, kUnauthorised, "unauthorized");
    handler(*user, req, res);
  };
}

void apply_forced(const ForcedAnswer& forced, httplib::Response& res) {
  res.status = forced.status;
  if (!forced.truncate) {
    res.set_content(forced.body, kJson);
    return;
  }
  // Announces more than it sends, then gives up: the status arrives, the body never ends.
  auto body = forced.body;
  // Content-Length is set 64 bytes past the body, and returning false after the first chunk ends
  // the response, so the client gets a cut body.
  res.set_content_provider(body.size() + 64, kJson,
                           [body](size_t offset, size_t, httplib::DataSink& sink) {
                             if (offset == 0) sink.write(body.data(), body.size());
                             return false;
                           });
}

}  // namespace

void install_routes(httplib::Server& server, Store& store, FaultControl& faults, RequestLog& log) {
  // Runs before routing on every request: the delay sleeps on the handler thread, and a forced
  // answer ends the request before any route sees it.
  server.set_pre_routing_handler([&faults](const httplib::Request& req, httplib::Response& res) {
    auto plan = faults.plan_for(req.method, req.path);
    if (plan.delay.count() > 0) std::this_thread::sleep_for(plan.delay);
    if (!plan.answer) return httplib::Server::HandlerResponse::Unhandled;
    apply_forced(*plan.answer, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_logger([&log](const httplib::Request& req, const httplib::Response& res) {
    // Logs only whether an Authorization header came, never its value; the path has no query.
    log.record(req.method, req.path, req.has_header("Authorization"), res.status);
  });

  server.Get("/connect", serve_connect_page);
  server.Post("/connect", [&store](const httplib::Request& req, httplib::Response& res) {
    submit_connect_form(store, req, res);
  });
  server.Post("/api/v1/client-session/token",
              [&store](const httplib::Request& req, httplib::Response& res) {
                exchange_token(store, req, res);
              });
  server.Get(
      "/api/v1/client-session/quorl/me",
      signed_in(store, [](const User& user, const httplib::Request&, httplib::Response& res) {
        answer(res, 200, 0,
               {{"sub", user.sub}, {"displayName", user.display_name}, {"email", user.email}});
      }));
  server.Post("/api/v1/client-session/quorl/logout",
              [&store](const httplib::Request& req, httplib::Response& res) {
                constexpr std::string_view kBearer = "Bearer ";
                auto header = req.get_header_value("Authorization");
                // Checks the header itself rather than via signed_in, answering 401 both when it
                // is missing and when revoke_token refuses the token.
                if (!std::string_view(header).starts_with(kBearer) ||
                    !store.revoke_token(header.substr(kBearer.size())))
                  return refuse(res, 401, kUnauthorised, "unauthorized");
                answer(res, 200, 0);
              });
  server.Post(
      "/api/v1/client-session/quorl/workspace/challenge",
      signed_in(store, [&store](const User& user, const httplib::Request&, httplib::Response& res) {
        // expiresIn is the store's single-use lifetime in whole seconds.
        answer(res, 200, 0,
               {{"message", store.issue_challenge(user.sub)},
                {"expiresIn", std::chrono::seconds(Store::kSingleUseLifetime).count()}});
      }));
  server.Post("/api/v1/client-session/quorl/workspace/open",
              signed_in(store, [&store](const User& user, const httplib::Request& req,
                                        httplib::Response& res) {
                open_workspace(store, user, req, res);
              }));
  // [^/]+ captures one path segment as the binding id.
  server.Get(R"(/api/v1/client-session/quorl/workspace/([^/]+))",
             signed_in(store, [&store](const User& user, const httplib::Request& req,
                                       httplib::Response& res) {
               answer(res, 200, 0, store.binding_holds(req.matches[1], user.sub));
             }));
  server.Delete(R"(/api/v1/client-session/quorl/workspace/([^/]+))",
                signed_in(store, [&store](const User& user, const httplib::Request& req,
                                          httplib::Response& res) {
                  // An id that unbind refuses answers 404.
                  if (!store.unbind(req.matches[1], user.sub))
                    return refuse(res, 404, kNotFound, "binding_not_found");
                  answer(res, 200, 0);
                }));
}

}  // namespace quorl::standin

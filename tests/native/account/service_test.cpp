#include <gtest/gtest.h>

#include <regex>

#include "account/account_messages.h"
#include "account/account_service.h"
#include "account/pkce.h"
#include "device_key.h"
#include "standin_service.h"
#include "support/json_reader.h"

namespace quorl::account {
namespace {

using testing::Certificate;
using testing::DeviceKey;
using testing::StandinService;

const std::string kUnreachable(kCannotReachService);
const std::string kUnsent(kWorkspaceRequestUnsent);
const std::string kExpired(kSignInExpired);
const std::string kInvalid(kInvalidAnswer);

class ServiceTest : public ::testing::Test {
 protected:
  AccountHttpClient client(std::chrono::milliseconds limit = kRequestTimeLimit) const {
    return *account_http_client(service_.options(limit));
  }
  std::string base() const { return service_.origin(); }
  StandinService service_;
};

TEST_F(ServiceTest, TheWholeApiAgainstTheStandIn) {
  auto token = service_.sign_in_token();
  auto http = client();

  auto profile = fetch_profile(http, base(), token);
  ASSERT_TRUE(profile) << profile.error();
  EXPECT_EQ(profile->email, "tester@quorl.test");
  EXPECT_EQ(profile_json(*profile).dump(),
            R"({"sub":")" + profile->sub +
                R"(","displayName":"Quorl Tester","email":"tester@quorl.test"})");

  DeviceKey device;
  auto challenge = request_binding_challenge(http, base(), token);
  ASSERT_TRUE(challenge) << challenge.error();
  auto message = challenge->at("message").get<std::string>();
  // A challenge message is a fixed prefix followed by 43 URL-safe characters.
  EXPECT_TRUE(std::regex_match(message, std::regex(R"(quorl-device-bind-v1\.[A-Za-z0-9_-]{43})")));
  // Without enrolment, a device that is not bound is refused with kDeviceNotBound.
  EXPECT_EQ(open_workspace_request(http, base(), token, device.proof(message), Enroll::No),
            fail(std::string(kDeviceNotBound)));

  // A challenge serves once; enrolment with a fresh one binds the device.
  EXPECT_EQ(open_workspace_request(http, base(), token, device.proof(message), Enroll::Yes),
            fail(kUnreachable));
  // A fresh challenge is needed because the failed enrolment above spent the previous message.
  message = request_binding_challenge(http, base(), token)->at("message").get<std::string>();
  auto bound = open_workspace_request(http, base(), token, device.proof(message), Enroll::Yes);
  ASSERT_TRUE(bound) << bound.error();

  // A signature of another message does not open.
  message = request_binding_challenge(http, base(), token)->at("message").get<std::string>();
  // The proof signs one challenge, then its message is swapped for another challenge, so the
  // signature no longer matches the message.
  auto forged = device.proof(message);
  forged["message"] = request_binding_challenge(http, base(), token)->at("message");
  EXPECT_FALSE(open_workspace_request(http, base(), token, forged, Enroll::No));

  message = request_binding_challenge(http, base(), token)->at("message").get<std::string>();
  // Once bound, the device opens without enrolment and gets back the same binding id.
  EXPECT_EQ(open_workspace_request(http, base(), token, device.proof(message), Enroll::No), *bound);

  EXPECT_EQ(check_binding(http, base(), token, *bound), true);
  EXPECT_TRUE(unbind_request(http, base(), token, *bound));
  EXPECT_EQ(check_binding(http, base(), token, *bound), false);
  EXPECT_TRUE(unbind_request(http, base(), token, *bound)) << "404 counts as removed";

  // After logout the token no longer works: the profile fetch and the binding check both fail as
  // expired, while a second logout still succeeds.
  EXPECT_TRUE(logout_request(http, base(), token));
  EXPECT_EQ(fetch_profile(http, base(), token), fail(kExpired));
  EXPECT_TRUE(logout_request(http, base(), token)) << "401 counts as signed out";
  EXPECT_EQ(check_binding(http, base(), token, *bound), fail(kExpired));

  for (const auto& request : service_.requests()) {
    auto line = request.dump();
    EXPECT_EQ(line.find(token), std::string::npos) << "the log never holds a token";
  }
}

TEST_F(ServiceTest, AuthorisationCodesServeOnceAndOnlyWithTheirVerifier) {
  auto http = client();
  const std::string redirect = "http://127.0.0.1:9/velun/callback";
  const std::string verifier = make_pkce_text();

  auto code = service_.authorization_code(verifier, redirect);
  // A wrong verifier fails, and that attempt spends the code, so the right verifier fails
  // afterwards too.
  EXPECT_EQ(
      exchange_token(http, base(),
                     {.code = code, .code_verifier = make_pkce_text(), .redirect_uri = redirect}),
      fail(kUnreachable));
  EXPECT_EQ(exchange_token(http, base(),
                           {.code = code, .code_verifier = verifier, .redirect_uri = redirect}),
            fail(kUnreachable))
      << "a failed attempt spends the code";

  // A redirect that differs only in its port also fails to exchange the code.
  code = service_.authorization_code(verifier, redirect);
  EXPECT_EQ(exchange_token(http, base(),
                           {.code = code,
                            .code_verifier = verifier,
                            .redirect_uri = "http://127.0.0.1:10/velun/callback"}),
            fail(kUnreachable));

  code = service_.authorization_code(verifier, redirect);
  TokenExchange good{.code = code, .code_verifier = verifier, .redirect_uri = redirect};
  EXPECT_TRUE(exchange_token(http, base(), good));
  // A successful exchange spends the code as well, so the same exchange fails the second time.
  EXPECT_EQ(exchange_token(http, base(), good), fail(kUnreachable));
}

// A profile answer whose extra member `x` holds `value` (extra members are allowed).
std::string profile_with(const std::string& value) {
  // The envelope and data objects add two levels of depth around `value`, which the depth cases
  // below rely on.
  return R"({"code":0,"data":{"sub":"s","displayName":"d","email":"e","x":)" + value + "}}";
}

struct ForcedCase {
  std::string name;
  nlohmann::json rule;
  std::function<Status(const AccountHttpClient&, const std::string&, const std::string&)> call;
  Status expected;
};

TEST_F(ServiceTest, SpecialStatusesAndBrokenAnswersOnTheWire) {
  const std::string token = service_.sign_in_token();
  // One fixed binding id serves the check and unbind cases, and their rule paths use its
  // uuid::format form.
  const auto binding = *uuid::parse("6f9619ff-8b86-d011-b42d-00c04fc964ff");
  auto profile = [](auto& http, auto& base, auto& token) -> Status {
    QUORL_TRY(fetch_profile(http, base, token));
    return {};
  };
  auto logout = [](auto& http, auto& base, auto& token) {
    return logout_request(http, base, token);
  };
  auto open = [](auto& http, auto& base, auto& token) -> Status {
    QUORL_TRY(open_workspace_request(http, base, token, nullptr, Enroll::No));
    return {};
  };
  auto check = [&](auto& http, auto& base, auto& token) -> Status {
    QUORL_TRY(check_binding(http, base, token, binding));
    return {};
  };
  auto unbind = [&](auto& http, auto& base, auto& token) {
    return unbind_request(http, base, token, binding);
  };
  // The rules match on these paths, plus the HTTP method where one is given.
  const std::string me = "/api/v1/client-session/quorl/me";
  const std::string out = "/api/v1/client-session/quorl/logout";
  const std::string workspace = "/api/v1/client-session/quorl/workspace/";
  // The same status means different things on different calls. A 404 on open means not bound even
  // with a non-JSON body, on unbind it counts as removed, and on check it is unreachable. At
  // depth, kMaxJsonDepth-2 arrays inside the two objects reach exactly kMaxJsonDepth and pass,
  // while the body-cap case's string alone holds kMaxBodyBytes characters.
  const std::vector<ForcedCase> cases = {
      {"profile 500", {{"path", me}, {"status", 500}}, profile, fail(kUnreachable)},
      {"profile 404", {{"path", me}, {"status", 404}}, profile, fail(kUnreachable)},
      {"profile 403", {{"path", me}, {"status", 403}}, profile, fail(kExpired)},
      {"profile redirect",
       {{"path", me}, {"status", 302}, {"body", ""}},
       profile,
       fail(kUnreachable)},
      {"profile code 1",
       {{"path", me},
        {"status", 200},
        {"body", R"({"code":1,"data":{"sub":"s","displayName":"d","email":"e"}})"}},
       profile,
       fail(kInvalid)},
      {"profile nested 100,000 levels deep",
       {{"path", me},
        {"body", profile_with(std::string(100'000, '[') + std::string(100'000, ']'))}},
       profile,
       fail(kInvalid)},
      {"profile nested as deep as allowed",
       {{"path", me},
        {"body",
         profile_with(std::string(kMaxJsonDepth - 2, '[') + std::string(kMaxJsonDepth - 2, ']'))}},
       profile,
       Status{}},
      {"profile body past the size cap",
       {{"path", me}, {"body", profile_with('"' + std::string(kMaxBodyBytes, 'x') + '"')}},
       profile,
       fail(kInvalid)},
      {"profile body cut off",
       {{"path", me}, {"body", R"({"code":0,"data":)"}, {"truncate", true}},
       profile,
       fail(kInvalid)},
      {"sign-out 403", {{"path", out}, {"status", 403}}, logout, fail(kExpired)},
      {"sign-out 200 without data", {{"path", out}, {"body", R"({"code":0})"}}, logout, Status{}},
      {"sign-out data {}",
       {{"path", out}, {"body", R"({"code":0,"data":{}})"}},
       logout,
       fail(kInvalid)},
      {"open 404 not JSON",
       {{"path", workspace + "open"}, {"status", 404}, {"body", "<html>"}},
       open,
       fail(std::string(kDeviceNotBound))},
      {"open 401", {{"path", workspace + "open"}, {"status", 401}}, open, fail(kExpired)},
      {"check 404",
       {{"path", workspace + uuid::format(binding)}, {"status", 404}},
       check,
       fail(kUnreachable)},
      {"check code 7",
       {{"path", workspace + uuid::format(binding)}, {"body", R"({"code":7,"data":true})"}},
       check,
       fail(kInvalid)},
      {"unbind 404 not JSON",
       {{"path", workspace + uuid::format(binding)},
        {"method", "DELETE"},
        {"status", 404},
        {"body", "gone"}},
       unbind,
       Status{}},
      {"unbind 500",
       {{"path", workspace + uuid::format(binding)}, {"method", "DELETE"}, {"status", 500}},
       unbind,
       fail(kUnreachable)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case replaces the rules with its own single rule, so one case's forced answer never
    // reaches the next case.
    service_.set_control({{"rules", {c.rule}}});
    EXPECT_EQ(c.call(client(), base(), token), c.expected);
  }
}

TEST_F(ServiceTest, RequestsThatCannotBeSentAnswerPerRequest) {
  const auto binding = uuid::random_v4();
  const std::string token = service_.sign_in_token();

  // A dropped connection, then the service answers again.
  service_.set_control({{"drop_connections", 2}});
  EXPECT_EQ(fetch_profile(client(), base(), token), fail(kUnreachable));
  EXPECT_EQ(check_binding(client(), base(), token, binding), fail(kUnsent));
  EXPECT_TRUE(fetch_profile(client(), base(), token));

  // The time limit, here shortened, covers a service that does not answer.
  service_.set_control({{"rules", {{{"delay_ms", 1500}}}}});
  EXPECT_EQ(logout_request(client(std::chrono::milliseconds(200)), base(), token),
            fail(kUnreachable));
  EXPECT_EQ(unbind_request(client(std::chrono::milliseconds(200)), base(), token, binding),
            fail(kUnsent));
  // An empty control object clears the delay rule before the header checks.
  service_.set_control(nlohmann::json::object());

  // A token with a line break never reaches a header, nor the service.
  auto before = service_.requests().size();
  EXPECT_EQ(fetch_profile(client(), base(), token + "\r\nX-Injected: 1"), fail(kUnreachable));
  EXPECT_EQ(request_binding_challenge(client(), base(), "a\tb"), fail(kUnsent));
  EXPECT_EQ(service_.requests().size(), before);
}

TEST(ServiceTrust, RefusesACertificateFromAnUntrustedAuthority) {
  StandinService untrusted({.certificate = Certificate::Untrusted});
  auto http = *account_http_client(untrusted.options());
  EXPECT_EQ(fetch_profile(http, untrusted.origin(), "token"), fail(kUnreachable));
  EXPECT_EQ(check_binding(http, untrusted.origin(), "token", uuid::random_v4()), fail(kUnsent));
  EXPECT_TRUE(untrusted.requests().empty());
}

TEST(StandinData, BindingsOutliveARestartWithADataFile) {
  testing::TemporaryFolder folder;
  const auto data = folder.path() / "accounts.json";
  uuid::Bytes bound{};
  {
    StandinService first({.data = data});
    auto http = *account_http_client(first.options());
    auto token = first.sign_in_token();
    auto message = request_binding_challenge(http, first.origin(), token)->at("message");
    auto binding = open_workspace_request(
        http, first.origin(), token, DeviceKey().proof(message.get<std::string>()), Enroll::Yes);
    ASSERT_TRUE(binding) << binding.error();
    bound = *binding;
  }
  StandinService second({.data = data});
  auto http = *account_http_client(second.options());
  EXPECT_EQ(check_binding(http, second.origin(), second.sign_in_token(), bound), true);
}

TEST(ServiceTrust, NothingListeningCannotBeSent) {
  std::string origin;
  {
    StandinService gone;
    origin = gone.origin();
  }
  ServiceOptions options{.origin = origin};
  auto http = *account_http_client(options);
  // The same connection failure reads as unreachable for the token exchange and as unsent for the
  // workspace open.
  EXPECT_EQ(exchange_token(http, origin, {}), fail(kUnreachable));
  EXPECT_EQ(open_workspace_request(http, origin, "t", nullptr, Enroll::Yes), fail(kUnsent));
}

}  // namespace
}  // namespace quorl::account

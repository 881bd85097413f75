/*
 * Tests two checks. check_base_url keeps a service address only when it is a bare https origin
 * written exactly as it serialises. decode_envelope turns an HTTP status and body into a result
 * under one expected data form. Both tests are tables in which each case names the rule it pins,
 * and results are compared whole, so the exact error text counts as well as the value.
 * open_workspace_body is checked for which members it copies from a device proof.
 */
#include <gtest/gtest.h>

#include "account/account_messages.h"
#include "account/account_service.h"
#include "account/base_url.h"
#include "account/envelope.h"

namespace quorl::account {
namespace {

// The two refusals differ: kInvalid is for text that does not parse as an address, and kBadAddress
// for one that parses but is not written in the accepted form.
const std::string kInvalid(kInvalidAnswer);
const std::string kBadAddress(kBadServiceAddress);

struct OriginCase {
  std::string constant;
  std::optional<std::string> refusal;  // nothing: accepted as it is
};

TEST(BaseUrl, AcceptsOnlyABareHttpsOriginWrittenAsItSerialises) {
  const OriginCase cases[] = {
      {"https://127.0.0.1:47831", {}},
      {"https://accounts.example.com", {}},
      {"https://[::1]:8443", {}},
      {"https://[2001:db8::8:800:200c:417a]", {}},
      {"https://[0:0:0:0:0:0:0:1]", kBadAddress},  // an address serialises compressed
      {"https://[::FFFF:1.2.3.4]", kBadAddress},
      {"https://[::ffff:1.2.3.4]", kBadAddress},  // ... and without a dotted tail
      {"https://[1::2:0:0:0:3]", kBadAddress},    // the longest run of zeros is the one compressed
      {"https://[1::2::3]", kInvalid},
      {"https://[::1:]", kInvalid},
      {"https://[1:2]", kInvalid},
      {"https://accounts.example.com/", kBadAddress},
      {"https://accounts.example.com/api", kBadAddress},
      {"https://accounts.example.com?x=1", kBadAddress},
      {"https://accounts.example.com#top", kBadAddress},
      {"https://user@accounts.example.com", kBadAddress},
      {"https://Accounts.example.com", kBadAddress},
      {"HTTPS://accounts.example.com", kBadAddress},
      {"https://accounts.example.com:443", kBadAddress},
      {"http://accounts.example.com", kBadAddress},
      {"http://127.0.0.1:47831", kBadAddress},
      {"https://127.1", kBadAddress},  // an address written short serialises in full
      {" https://accounts.example.com", kBadAddress},
      {"https://bücher.example", kBadAddress},
      {"file:///etc/passwd", kBadAddress},
      {"mailto:someone@example.com", kBadAddress},
      {"accounts.example.com", kInvalid},
      {"", kInvalid},
      {"https://", kInvalid},
      {"https://exa mple.com", kInvalid},
      {"https://accounts.example.com:65536", kInvalid},
      {"https://accounts.example.com:44a", kInvalid},
      {"https://256.0.0.1", kInvalid},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.constant);
    auto checked = check_base_url(c.constant);
    // An accepted case must come back unchanged, so the check never rewrites an address into its
    // serialised form.
    if (c.refusal) {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), *c.refusal);
    } else {
      ASSERT_TRUE(checked) << checked.error();
      EXPECT_EQ(*checked, c.constant);
    }
  }
}

// A body of nullopt stands for a body that was never read in full, either because the status
// decided first or because the read was cut off.
struct EnvelopeCase {
  std::string name;
  long status;
  std::optional<std::string> body;
  DataForm form;
  Result<json> expected;
};

TEST(Envelope, AppliesTheAnswerRulesInOrder) {
  const std::string profile = R"({"sub":"s","displayName":"D","email":"e@x"})";
  const std::string expired(kSignInExpired);
  const std::string unreachable(kCannotReachService);
  // The status is judged first: 401 and 403 mean an expired sign-in, and any other status outside
  // 2xx, including an unfollowed redirect, means unreachable. Only then must the body be exactly
  // one UTF-8 JSON object, with no duplicate names in any single object, an integer code of 0 that
  // fits in 32 bits, and data shaped to the form. NullOrAbsent takes missing or null data, Any
  // takes any present value, Boolean needs a real boolean, Token needs access_token and Binding
  // needs a UUID id.
  const EnvelopeCase cases[] = {
      {"401 before the body is read", 401, std::nullopt, DataForm::Profile, fail(expired)},
      {"403", 403, R"({"code":0,"data":null})", DataForm::NullOrAbsent, fail(expired)},
      {"500", 500, R"({"code":0})", DataForm::NullOrAbsent, fail(unreachable)},
      {"404", 404, "not json", DataForm::Any, fail(unreachable)},
      {"302 not followed", 302, "", DataForm::Any, fail(unreachable)},
      {"body cut off", 200, std::nullopt, DataForm::Any, fail(kInvalid)},
      {"profile", 200, R"({"code":0,"data":)" + profile + "}", DataForm::Profile,
       json::parse(profile)},
      {"extra members ignored", 201,
       R"({"message":"ok","code":0,"data":{"sub":"s","displayName":"D","email":"e@x","x":1}})",
       DataForm::Profile, json{{"sub", "s"}, {"displayName", "D"}, {"email", "e@x"}, {"x", 1}}},
      {"profile without email", 200, R"({"code":0,"data":{"sub":"s","displayName":"D"}})",
       DataForm::Profile, fail(kInvalid)},
      {"profile with email null", 200,
       R"({"code":0,"data":{"sub":"s","displayName":"D","email":null}})", DataForm::Profile,
       fail(kInvalid)},
      {"code not zero", 200, R"({"code":1,"data":)" + profile + "}", DataForm::Profile,
       fail(kInvalid)},
      {"code written as a fraction", 200, R"({"code":0.0,"data":null})", DataForm::NullOrAbsent,
       fail(kInvalid)},
      {"code as text", 200, R"({"code":"0"})", DataForm::NullOrAbsent, fail(kInvalid)},
      {"code missing", 200, R"({"data":null})", DataForm::NullOrAbsent, fail(kInvalid)},
      {"code beyond 32 bits", 200, R"({"code":2147483648})", DataForm::NullOrAbsent,
       fail(kInvalid)},
      {"code at the 32-bit edge is read, then refused as not 0", 200, R"({"code":-2147483648})",
       DataForm::NullOrAbsent, fail(kInvalid)},
      {"duplicate code", 200, R"({"code":1,"code":0})", DataForm::NullOrAbsent, fail(kInvalid)},
      {"duplicate member deep inside data", 200,
       R"({"code":0,"data":{"sub":"s","displayName":"D","email":"e","sub":"t"}})",
       DataForm::Profile, fail(kInvalid)},
      {"equal names in different objects", 200, R"({"code":0,"data":[{"a":1},{"a":2}]})",
       DataForm::Any, json::parse(R"([{"a":1},{"a":2}])")},
      {"trailing text", 200, R"({"code":0} x)", DataForm::NullOrAbsent, fail(kInvalid)},
      {"trailing white space", 200, "{\"code\":0}\r\n\t ", DataForm::NullOrAbsent, nullptr},
      {"byte-order mark", 200, "\xEF\xBB\xBF{\"code\":0}", DataForm::NullOrAbsent, fail(kInvalid)},
      {"not an object", 200, R"([0])", DataForm::Any, fail(kInvalid)},
      {"empty body", 204, "", DataForm::NullOrAbsent, fail(kInvalid)},
      {"sign-out data absent", 200, R"({"code":0})", DataForm::NullOrAbsent, nullptr},
      {"sign-out data null", 200, R"({"code":0,"data":null})", DataForm::NullOrAbsent, nullptr},
      {"sign-out data an empty object", 200, R"({"code":0,"data":{}})", DataForm::NullOrAbsent,
       fail(kInvalid)},
      {"challenge data any value", 200, R"({"code":0,"data":"text"})", DataForm::Any, "text"},
      {"challenge data null", 200, R"({"code":0,"data":null})", DataForm::Any, nullptr},
      {"challenge data absent", 200, R"({"code":0})", DataForm::Any, fail(kInvalid)},
      {"check true", 200, R"({"code":0,"data":true})", DataForm::Boolean, true},
      {"check as text", 200, R"({"code":0,"data":"true"})", DataForm::Boolean, fail(kInvalid)},
      {"token", 200, R"({"code":0,"data":{"access_token":"t"}})", DataForm::Token,
       json{{"access_token", "t"}}},
      {"token missing", 200, R"({"code":0,"data":{}})", DataForm::Token, fail(kInvalid)},
      {"binding", 200, R"({"code":0,"data":{"id":"6F9619FF-8B86-D011-B42D-00C04FC964FF"}})",
       DataForm::Binding, json{{"id", "6F9619FF-8B86-D011-B42D-00C04FC964FF"}}},
      {"binding id not a UUID", 200, R"({"code":0,"data":{"id":"6F9619FF"}})", DataForm::Binding,
       fail(kInvalid)},
      {"invalid UTF-8", 200, "{\"code\":0,\"data\":\"\xFF\"}", DataForm::Any, fail(kInvalid)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case's status and body are placed into the response by designated initialisers.
    EXPECT_EQ(decode_envelope({.status = c.status, .body = c.body}, c.form), c.expected);
  }
}

TEST(OpenWorkspaceBody, CopiesTheProofMembersAndNamesTheDevice) {
  // The body takes message, publicKey and signature from the proof whatever their types, adds the
  // device name and drops every other member. The dump lists keys in sorted order.
  auto body = open_workspace_body(
      {{"message", "m"}, {"publicKey", 7}, {"signature", {1, 2}}, {"other", "dropped"}});
  EXPECT_EQ(body.dump(), R"({"message":"m","name":")" + std::string(build::kDeviceName) +
                             R"(","publicKey":7,"signature":[1,2]})");
  // A proof that is not an object, or that lacks these members, yields null for all three rather
  // than an error.
  for (const json& proof : {json("text"), json::object(), json(nullptr)}) {
    auto partial = open_workspace_body(proof);
    EXPECT_TRUE(partial["message"].is_null() && partial["publicKey"].is_null() &&
                partial["signature"].is_null());
  }
}

}  // namespace
}  // namespace quorl::account

/*
 * Tests the loopback listener that waits for the sign-in redirect, along with the cancel channel,
 * the PKCE helpers and the authorize URL builder. ListenerTest opens a listener and a cancel
 * channel in SetUp. start() then runs wait_for_callback on another thread, so the test body can
 * play the browser through RawClient and read the outcome from the future. Each bad request must
 * get kRefusalReply while the wait goes on. Only an accepted request, a cancel or the time limit
 * ends the wait, and TearDown cancels a wait that was started and is still running.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <future>
#include <thread>

#include "account/account_messages.h"
#include "account/authorize_url.h"
#include "account/callback_listener.h"
#include "account/pkce.h"
#include "common/ready_within.h"
#include "raw_client.h"

namespace quorl::account {
namespace {

using testing::exchange;
using testing::RawClient;

// The state is 44 characters long and the code 43; the code-length cases below cut or extend this
// exact code by one character.
const std::string kState = "STATE-state_0123456789-STATE-state_012345678";
const std::string kCode = "CODE-code_0123456789-CODE-code_012345678901";
// How long a test waits for an answer the listener gives at once.
constexpr std::chrono::seconds kPrompt(5);

// A listener waiting for its callback on another thread, as the sign-in waits.
class ListenerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two ends of the channel go into optionals so the fixture can keep them once SetUp has
    // checked the channel was made. The receiver is handed by reference to the wait, and the
    // sender is what cancels it.
    auto channel = make_cancel_channel();
    ASSERT_TRUE(channel);
    sender_.emplace(std::move(channel->first));
    receiver_.emplace(std::move(channel->second));
    auto listener = CallbackListener::open();
    ASSERT_TRUE(listener) << listener.error();
    listener_.emplace(std::move(*listener));
  }

  // A test that stops early must not leave its listener waiting out the sign-in's whole limit.
  void TearDown() override {
    // result_ is valid only after start() has run, so a test that never starts a wait sends no
    // cancel.
    if (result_.valid() && !ended()) (void)sender_->send(true);
  }

  void start(CallbackWaitOptions options = {}) {
    // The lambda captures `this`, so the wait uses the fixture's listener and receiver. A future
    // from std::async blocks in its destructor until the task ends, which is why an unfinished
    // wait must be cancelled in TearDown.
    result_ = std::async(std::launch::async, [this, options] {
      return listener_->wait_for_callback(kState, *receiver_, options);
    });
  }

  // Waits for zero time, so this reports without blocking whether the listener has returned.
  bool ended() const {
    return result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
  }
  std::string host() const { return listener_->expected_host(); }
  std::uint16_t port() const { return listener_->port(); }

  // Builds a bare request head: the request line, one header line and the blank line that ends the
  // head. For example, head("/x", "Host: h") gives "GET /x HTTP/1.1\r\nHost: h\r\n\r\n".
  std::string head(std::string target, std::string host_line, std::string version = "HTTP/1.1",
                   std::string method = "GET") const {
    return method + " " + target + " " + version + "\r\n" + host_line + "\r\n\r\n";
  }
  // The only target accepted here: the callback path with exactly one code and the expected state.
  std::string good_target() const { return "/velun/callback?code=" + kCode + "&state=" + kState; }

  std::optional<CancelSender> sender_;
  std::optional<CancelReceiver> receiver_;
  std::optional<CallbackListener> listener_;
  std::future<Result<Callback>> result_;
};

TEST_F(ListenerTest, RefusesEveryBadRequestAndKeepsWaitingForAGoodOne) {
  start();
  const std::string good_host = "Host: " + host();
  // code43 is kCode, which is 43 characters. "code of 42" drops its first character and "code of
  // 44" appends 'A'. "code with =" drops one character and appends "%3D", which decodes back to 43
  // characters ending in '=', so that case is refused for the character and not for the length.
  const std::string code43 = kCode;
  struct Case {
    std::string name;
    std::vector<std::string> pieces;
  };
  // Each case changes one part of an otherwise good request, so each refusal pins one rule. In the
  // oversized case, the X-Fill line alone carries 8200 bytes.
  const std::vector<Case> cases = {
      {"localhost instead of the address",
       {head(good_target(), "Host: localhost:" + std::to_string(port()))}},
      {"no Host header", {head(good_target(), "Accept: */*")}},
      {"space before the colon", {head(good_target(), "Host : " + host())}},
      {"HTTP/1.0", {head(good_target(), good_host, "HTTP/1.0")}},
      {"POST", {head(good_target(), good_host, "HTTP/1.1", "POST")}},
      {"other path", {head("/velun/callbackX?code=" + kCode + "&state=" + kState, good_host)}},
      {"no query", {head("/velun/callback", good_host)}},
      {"wrong state", {head("/velun/callback?code=" + kCode + "&state=x" + kState, good_host)}},
      {"no state", {head("/velun/callback?code=" + kCode, good_host)}},
      {"empty state", {head("/velun/callback?code=" + kCode + "&state=", good_host)}},
      {"extra key", {head(good_target() + "&iss=https%3A%2F%2Fexample.com", good_host)}},
      {"code twice", {head(good_target() + "&code=" + kCode, good_host)}},
      {"no code", {head("/velun/callback?state=" + kState, good_host)}},
      {"code of 42",
       {head("/velun/callback?code=" + code43.substr(1) + "&state=" + kState, good_host)}},
      {"code of 44", {head("/velun/callback?code=" + code43 + "A&state=" + kState, good_host)}},
      {"code with =",
       {head("/velun/callback?code=" + code43.substr(1) + "%3D&state=" + kState, good_host)}},
      {"invalid UTF-8 after the head", {head(good_target(), good_host) + "\xFF"}},
      {"head beyond 8192 bytes",
       {head(good_target(), good_host + "\r\nX-Fill: " + std::string(8200, 'a'))}},
      {"peer closes early", {"GET /velun/callback?"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The early-close case sends part of a head, then shuts down only the writing half. The socket
    // can still read the refusal the listener sends once it sees the end of input.
    if (c.name == "peer closes early") {
      RawClient client(port());
      client.send(c.pieces[0]);
      ::shutdown(client.fd().get(), SHUT_WR);
      EXPECT_EQ(client.read_all(), kRefusalReply);
    } else {
      // exchange opens a fresh connection for each case and reads until the listener closes it.
      EXPECT_EQ(exchange(port(), c.pieces), kRefusalReply);
    }
    // A request taken as the callback ends the wait: every later case would talk to nobody.
    ASSERT_FALSE(ended()) << "accepted as the callback";
  }

  // Header name in capitals, value wrapped in spaces, pairs in another order: accepted.
  RawClient browser(port());
  browser.send("GET /velun/callback?state=" + kState + "&code=" + kCode +
               " HTTP/1.1\r\nAccept: */*\r\nHOST:   " + host() + "  \r\n\r\n");
  // ready_within bounds the wait by kPrompt, so a listener that never accepts fails within
  // seconds.
  ASSERT_TRUE(test::ready_within(result_, kPrompt));
  auto callback = result_.get();
  ASSERT_TRUE(callback) << callback.error();
  EXPECT_EQ(callback->code, kCode);

  // The accepted callback carries the browser's still-open connection; reply_and_close writes the
  // final page to it, and the browser client then reads that page.
  reply_and_close(std::move(callback->connection), final_reply(SignInOutcome::SignedIn));
  std::string body = "已登录 Quorl，可以关闭此页。 Signed in to Quorl. You can close this tab.";
  // 83 is the byte count of the UTF-8 body: 40 bytes for the first sentence, whose Chinese
  // characters and full-width punctuation take three bytes each, and 43 for the rest. The check
  // keeps the literal Content-Length below in step with the body.
  EXPECT_EQ(body.size(), 83u);
  EXPECT_EQ(browser.read_all(),
            "HTTP/1.1 200 OK\r\nCache-Control: no-store\r\nReferrer-Policy: no-referrer\r\n"
            "Content-Type: text/plain; charset=utf-8\r\nConnection: close\r\n"
            "Content-Length: 83\r\n\r\n" +
                body);
}

TEST_F(ListenerTest, TakesAHeadThatArrivesInPiecesButNotOneThatTakesTooLong) {
  // With a 300 ms head limit, the first client sends a fragment and stops, so it is refused once
  // the limit passes. The second client sends its head in 20-byte pieces 5 ms apart, finishing
  // well inside the limit.
  start({.head_time_limit = std::chrono::milliseconds(300)});
  RawClient slow(port());
  slow.send("GET /velun/callback?code=");  // and nothing more
  // read_all waits up to its quiet limit, which is far longer than 300 ms, so the refusal arrives
  // within it.
  EXPECT_EQ(slow.read_all(), kRefusalReply);

  auto request = head(good_target(), "Host: " + host());
  RawClient pieces(port());
  for (size_t at = 0; at < request.size(); at += 20) {
    pieces.send(request.substr(at, 20));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(test::ready_within(result_, kPrompt));
  auto callback = result_.get();
  ASSERT_TRUE(callback) << callback.error();
  EXPECT_EQ(callback->code, kCode);
}

TEST_F(ListenerTest, EndsOnCancelEvenWhileReadingAConnection) {
  start();
  RawClient silent(port());
  silent.send("GET /velun");
  // The 50 ms check confirms that the half-sent request keeps the listener reading, so the cancel
  // below lands in the middle of a read.
  ASSERT_EQ(result_.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  EXPECT_TRUE(sender_->send(true));
  ASSERT_TRUE(test::ready_within(result_, kPrompt));
  EXPECT_EQ(result_.get(), fail(std::string(kSignInCancelled)));
  // Nothing more is sent to a connection once the sign-in is cancelled.
  EXPECT_EQ(silent.read_all(), "");
}

TEST_F(ListenerTest, EndsWhenTheTimeLimitPasses) {
  // Nothing connects, so only the 100 ms limit can end the wait.
  start({.time_limit = std::chrono::milliseconds(100)});
  ASSERT_TRUE(test::ready_within(result_, kPrompt));
  EXPECT_EQ(result_.get(), fail(std::string(kSignInTimedOut)));
}

TEST(CancelChannel, SendFailsOnceTheReceiverHasGone) {
  auto channel = make_cancel_channel();
  ASSERT_TRUE(channel);
  // The sender is copied out of the pair, so it stays alive after the receiver is moved into the
  // inner scope and destroyed at its brace.
  auto sender = channel->first;
  { auto receiver = std::move(channel->second); }
  EXPECT_FALSE(sender.send(true));
}

TEST(Pkce, MatchesAKnownDigestAndMakesFreshSecrets) {
  // Known answer from `openssl dgst -sha256 -binary | base64` in the URL-safe alphabet.
  EXPECT_EQ(code_challenge("dBjftJeZ4CVP-mJ92K9RSA2jIyIh0tGx9i3jJ72ryCk"),
            "TguDGizbvWSZBruIgWre36dl3fpwdo99hHIkFJc-YM8");
  // Two secrets made one after the other must differ, be 43 characters long and use only the
  // URL-safe alphabet.
  auto first = make_pkce_text();
  auto second = make_pkce_text();
  EXPECT_EQ(first.size(), 43u);
  EXPECT_NE(first, second);
  EXPECT_EQ(
      first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"),
      std::string::npos);
}

TEST(AuthorizeUrl, ListsThePairsInOrderWithTheRedirectEncoded) {
  const std::string verifier = "dBjftJeZ4CVP-mJ92K9RSA2jIyIh0tGx9i3jJ72ryCk";
  // The pairs come in a fixed order: client_id, the form-encoded redirect_uri, the challenge of
  // the verifier, S256 and the state. The register page differs only by a trailing mode=register.
  const std::string prefix =
      "https://127.0.0.1:47831/connect?client_id=quorl"
      "&redirect_uri=http%3A%2F%2F127.0.0.1%3A5000%2Fvelun%2Fcallback"
      "&code_challenge=TguDGizbvWSZBruIgWre36dl3fpwdo99hHIkFJc-YM8&code_challenge_method=S256"
      "&state=a-b_c.d";
  EXPECT_EQ(authorize_url("https://127.0.0.1:47831", "http://127.0.0.1:5000/velun/callback",
                          verifier, "a-b_c.d", SignInPage::SignIn),
            prefix);
  EXPECT_EQ(authorize_url("https://127.0.0.1:47831", "http://127.0.0.1:5000/velun/callback",
                          verifier, "a-b_c.d", SignInPage::Register),
            prefix + "&mode=register");
  // form_encode turns a space into '+', leaves '*' alone, and percent-encodes '~' and '+'.
  EXPECT_EQ(form_encode("a b~+*"), "a+b%7E%2B*");
}

}  // namespace
}  // namespace quorl::account

#include "standin_service.h"

#include <httplib.h>
#include <poll.h>
#include <signal.h>

#include <fstream>
#include <stdexcept>
#include <thread>

#include "account/account_service.h"
#include "account/authorize_url.h"
#include "account/pkce.h"

namespace quorl::account::testing {
namespace {

// Build-time directory holding the server certificates, their keys and the CA file the clients
// trust.
const std::filesystem::path kTlsDir = QUORL_ACCOUNT_TLS_DIR;

// The first line of the child's output: the port it listens on.
int read_port(process::Child& child) {
  // Reads one byte at a time so nothing past the first newline is consumed. For example, "43127\n"
  // yields 43127, because stoi stops at the newline.
  std::string line;
  char byte = 0;
  while (line.find('\n') == std::string::npos) {
    pollfd wait{child.stdout_fd().get(), POLLIN, 0};
    // Each byte may take up to 20 s. A timeout (0) or a poll error (-1) aborts the start.
    if (::poll(&wait, 1, 20000) <= 0) throw std::runtime_error("stand-in did not start");
    // A read of 0 means the child closed its output before printing a port.
    if (::read(child.stdout_fd().get(), &byte, 1) != 1)
      throw std::runtime_error("stand-in ended before it listened");
    line += byte;
  }
  return std::stoi(line);
}

}  // namespace

std::filesystem::path standin_program(const std::string& name) {
  return std::filesystem::path(QUORL_STANDIN_DIR) / name;
}

StandinService::StandinService(StandinOptions options) {
  // An Untrusted certificate selects the files prefixed "untrusted-", which the CA in options()
  // does not vouch for.
  std::string prefix = options.certificate == Certificate::Trusted ? "" : "untrusted-";
  // Port 0 lets the system choose a free port, which the child then reports on its first line.
  std::vector<std::string> args{"--port",
                                "0",
                                "--cert",
                                (kTlsDir / (prefix + "server.pem")).string(),
                                "--key",
                                (kTlsDir / (prefix + "server-key.pem")).string(),
                                "--log",
                                (folder_.path() / "requests.log").string(),
                                "--control",
                                (folder_.path() / "control.json").string(),
                                "--exit-with-parent"};
  // A data path is passed only when given; without one the flag is left out.
  if (options.data) args.insert(args.end(), {"--data", options.data->string()});
  auto child = process::spawn({.program = standin_program("quorl-account-service"),
                               .args = std::move(args),
                               .stderr_stream = process::Stream::Null});
  // Constructing a StandinService throws rather than leaving a fixture without a service.
  if (!child) throw std::runtime_error("cannot start the stand-in: " + child.error());
  child_ = std::move(*child);
  port_ = read_port(child_);
}

StandinService::~StandinService() {
  ::kill(child_.pid(), SIGTERM);
  (void)child_.wait();
}

ServiceOptions StandinService::options(std::chrono::milliseconds time_limit) const {
  // The CA file lets clients verify the trusted server certificate; the time limit applies to each
  // request.
  return {.origin = origin(), .ca_file = kTlsDir / "ca.pem", .time_limit = time_limit};
}

void StandinService::set_control(const nlohmann::json& control) const {
  auto file = folder_.path() / "control.json";
  auto temporary = folder_.path() / "control.json.tmp";
  std::ofstream(temporary) << control.dump();
  std::filesystem::rename(temporary, file);
}

std::vector<nlohmann::json> StandinService::requests() const {
  return json_lines(folder_.path() / "requests.log");
}

std::string StandinService::authorization_code(const std::string& verifier,
                                               const std::string& redirect_uri) const {
  httplib::SSLClient browser("127.0.0.1", port_);
  browser.set_ca_cert_path((kTlsDir / "ca.pem").c_str());
  // Verification is on, so a certificate not signed by ca.pem fails the post.
  browser.enable_server_certificate_verification(true);
  // Posts the fixed test credentials with the S256 challenge derived from the verifier, as a
  // browser would submit the sign-in form.
  auto submitted = browser.Post("/connect", httplib::Params{
                                                {"client_id", "quorl"},
                                                {"redirect_uri", redirect_uri},
                                                {"code_challenge", code_challenge(verifier)},
                                                {"code_challenge_method", "S256"},
                                                {"state", "s"},
                                                {"mode", ""},
                                                {"email", "tester@quorl.test"},
                                                {"password", "quorl-test-pass"},
                                            });
  // A successful submission must redirect with 303; anything else, or no answer, throws.
  if (!submitted || submitted->status != 303) throw std::runtime_error("sign-in form failed");
  auto location = submitted->get_header_value("Location");
  // Takes the 43 characters that follow "code=" in the redirect's Location header.
  return location.substr(location.find("code=") + 5, 43);
}

std::string StandinService::sign_in_token() const {
  // The return address is only carried through the code and the exchange, which must both use the
  // same value.
  const std::string redirect_uri = "http://127.0.0.1:9/velun/callback";
  const std::string verifier = make_pkce_text();
  auto code = authorization_code(verifier, redirect_uri);
  auto client = account_http_client(options());
  auto token = exchange_token(
      *client, origin(), {.code = code, .code_verifier = verifier, .redirect_uri = redirect_uri});
  if (!token) throw std::runtime_error("token exchange failed: " + token.error());
  return *token;
}

std::vector<nlohmann::json> json_lines(const std::filesystem::path& file) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(nlohmann::json::parse(line, nullptr, false));
  return lines;
}

}  // namespace quorl::account::testing

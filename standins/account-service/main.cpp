// The account service's stand-in: an HTTPS server on 127.0.0.1 with the authorisation page and
// the client-session API.
//
//   quorl-account-service [--port N] [--cert PEM] [--key PEM] [--data FILE] [--log FILE]
//                         [--control FILE] [--exit-with-parent]
//
// The first line on standard output is the port it listens on (pick one with --port 0).

#include <openssl/ssl.h>
#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <optional>
#include <string>

#include "account_service_config.h"
#include "faults.h"
#include "request_log.h"
#include "routes.h"
#include "store.h"

namespace {

using quorl::standin::FaultControl;

struct Options {
  int port = quorl::standin::config::kDefaultPort;
  std::string cert{quorl::standin::config::kServerCertificate};
  std::string key{quorl::standin::config::kServerKey};
  std::optional<std::filesystem::path> data;
  std::optional<std::filesystem::path> log;
  std::optional<std::filesystem::path> control;
  bool exit_with_parent = false;
};

std::optional<Options> parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--exit-with-parent") {
      options.exit_with_parent = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    std::string value = argv[++i];
    if (flag == "--port") {
      options.port = std::stoi(value);
    } else if (flag == "--cert") {
      options.cert = value;
    } else if (flag == "--key") {
      options.key = value;
    } else if (flag == "--data") {
      options.data = value;
    } else if (flag == "--log") {
      options.log = value;
    } else if (flag == "--control") {
      options.control = value;
    } else {
      return std::nullopt;
    }
  }
  return options;
}

// Aborts the handshake of connections the control file asks to drop.
int on_client_hello(SSL*, int* alert, void* faults) {
  if (!static_cast<FaultControl*>(faults)->drop_connection()) return SSL_CLIENT_HELLO_SUCCESS;
  *alert = SSL_AD_HANDSHAKE_FAILURE;
  return SSL_CLIENT_HELLO_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  auto options = parse(argc, argv);
  if (!options) {
    std::cerr << "usage: quorl-account-service [--port N] [--cert PEM] [--key PEM] [--data FILE]"
                 " [--log FILE] [--control FILE] [--exit-with-parent]\n";
    return 2;
  }
  // Tests start it as a child; it must not outlive a test that crashed.
  if (options->exit_with_parent) prctl(PR_SET_PDEATHSIG, SIGTERM);

  quorl::standin::Store store(options->data);
  if (auto loaded = store.load(); !loaded) {
    std::cerr << loaded.error() << '\n';
    return 1;
  }
  FaultControl faults(options->control);
  quorl::standin::RequestLog log(options->log);

  httplib::SSLServer server([&](SSL_CTX& context) {
    SSL_CTX_set_client_hello_cb(&context, on_client_hello, &faults);
    return SSL_CTX_use_certificate_chain_file(&context, options->cert.c_str()) == 1 &&
           SSL_CTX_use_PrivateKey_file(&context, options->key.c_str(), SSL_FILETYPE_PEM) == 1 &&
           SSL_CTX_check_private_key(&context) == 1;
  });
  if (!server.is_valid()) {
    std::cerr << "cannot use the certificate " << options->cert << " and key " << options->key
              << '\n';
    return 1;
  }
  quorl::standin::install_routes(server, store, faults, log);

  int port = options->port;
  if (port == 0) {
    port = server.bind_to_any_port("127.0.0.1");
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    port = -1;
  }
  if (port <= 0) {
    std::cerr << "cannot listen on 127.0.0.1:" << options->port << '\n';
    return 1;
  }
  std::cout << port << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}

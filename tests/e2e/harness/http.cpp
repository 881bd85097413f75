/*
 * Sends single HTTP requests through libcurl's easy interface, and finds a free TCP port on the
 * loopback address. http_request holds its curl handle and header list in unique_ptrs with custom
 * deleters, so both are freed on every return path. The reply body grows through the append write
 * callback, and the status is read only after libcurl reports the transfer complete.
 * free_loopback_port binds to port 0 so the kernel picks a port, reads that port back, and closes
 * the socket when UniqueFd leaves scope.
 */
#include "http.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "support/unique_fd.h"

namespace quorl::e2e {
namespace {

struct CurlCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl write callback. Answering anything other than size * count makes libcurl abort the
// transfer with a write error, so each chunk is always taken whole.
size_t append(char* data, size_t size, size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace

Result<HttpReply> http_request(std::string_view method, const std::string& url,
                               const std::string& body) {
  std::unique_ptr<CURL, CurlCleanup> curl(curl_easy_init());
  if (!curl) return fail("curl_easy_init failed");
  HttpReply reply;
  std::unique_ptr<curl_slist, HeaderListFree> headers(
      curl_slist_append(nullptr, "Content-Type: application/json; charset=utf-8"));
  const std::string verb(method);
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, verb.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  // A proxy named in the environment is bypassed for every host, so requests go straight to the
  // loopback server.
  curl_easy_setopt(curl.get(), CURLOPT_NOPROXY, "*");
  curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http");
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, append);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &reply.body);
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, 120L);
  // Only POST sends the body. Other verbs send none, although the JSON Content-Type header is
  // always attached.
  if (method == "POST") {
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
  }
  if (auto code = curl_easy_perform(curl.get()); code != CURLE_OK)
    return fail(verb + " " + url + ": " + curl_easy_strerror(code));
  // An HTTP error status such as 404 is not a failure here: the caller receives it in status,
  // together with the body.
  curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &reply.status);
  return reply;
}

Result<int> free_loopback_port() {
  UniqueFd socket_fd(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket_fd) return fail(std::string("socket: ") + std::strerror(errno));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The zeroed sockaddr carries port 0, which asks the kernel for any free port; getsockname then
  // reports which port was given.
  if (bind(socket_fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    return fail(std::string("bind: ") + std::strerror(errno));
  socklen_t length = sizeof address;
  if (getsockname(socket_fd.get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return fail(std::string("getsockname: ") + std::strerror(errno));
  return ntohs(address.sin_port);
}

}  // namespace quorl::e2e

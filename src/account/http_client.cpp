/*
 * Sends account-service requests with libcurl, one easy handle per call. The library is
 * initialised once per process. Headers are checked and built first, then the method, time limit,
 * CA file and body capture are set before the transfer. Any answer with an HTTP status is
 * returned; the body is attached only when the transfer completed.
 */
#include "account/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "account/account_messages.h"
#include "account/base_url.h"

namespace quorl::account {
namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using Easy = std::unique_ptr<CURL, EasyDeleter>;

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// `call_once` makes the global initialisation thread-safe. A failure is remembered, and every
// later call reports it.
bool curl_ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
  return ready;
}

// A header value may not hold control characters: a line break would start a header of the
// peer's choosing.
bool fit_for_header(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// Taking less than was handed over ends the transfer: a body past the cap is never read whole.
size_t collect_body(char* data, size_t size, size_t count, void* sink) {
  auto* body = static_cast<std::string*>(sink);
  const size_t bytes = size * count;
  // This function keeps the body within `kMaxBodyBytes`, so the subtraction cannot underflow.
  // Returning 0 makes curl abort the transfer with a write error.
  if (bytes > kMaxBodyBytes - body->size()) return 0;
  body->append(data, bytes);
  return bytes;
}

Result<HeaderList> headers_for(const HttpRequest& request) {
  std::vector<std::string> lines;
  if (request.bearer) lines.push_back("Authorization: Bearer " + *request.bearer);
  if (request.json_body) {
    lines.push_back("Content-Type: application/json");
  } else if (request.method == Method::Post) {
    // The HTTP library would label an empty POST as a form; it carries nothing at all.
    lines.push_back("Content-Type:");
  }
  HeaderList list;
  for (const auto& line : lines) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown) return fail("curl_slist_append failed");
    (void)list.release();
    list.reset(grown);
  }
  return list;
}

}  // namespace

Result<HttpAnswer> AccountHttpClient::send(const HttpRequest& request) const {
  // The token is checked before any handle exists, so a bad token never reaches the wire.
  if (request.bearer && !fit_for_header(*request.bearer))
    return fail("the token holds a control character");
  Easy easy(curl_easy_init());
  if (!easy) return fail("curl_easy_init failed");
  auto headers = QUORL_TRY(headers_for(request));

  CURL* handle = easy.get();
  std::string body;
  curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
  // Timers without signals: requests run on many threads at once.
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  // This limit covers the whole transfer, connection included.
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(time_limit_.count()));
  if (!ca_file_.empty()) {
    curl_easy_setopt(handle, CURLOPT_CAINFO, ca_file_.c_str());
    // With a CA file set, a null CAPATH leaves that file as the only trust source.
    curl_easy_setopt(handle, CURLOPT_CAPATH, nullptr);
  }
  switch (request.method) {
    case Method::Get:
      break;
    case Method::Post:
      curl_easy_setopt(handle, CURLOPT_POST, 1L);
      // The size is set explicitly, so an empty POST sends zero bytes.
      curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE,
                       static_cast<long>(request.json_body ? request.json_body->size() : 0));
      curl_easy_setopt(handle, CURLOPT_POSTFIELDS,
                       request.json_body ? request.json_body->c_str() : "");
      break;
    case Method::Delete:
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, "DELETE");
      break;
  }
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, collect_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);

  CURLcode outcome = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // A status of 0 means no HTTP answer arrived, so curl's reason is reported instead.
  if (status == 0) return fail(curl_easy_strerror(outcome));
  HttpAnswer answer{.status = status};
  // A transfer cut short keeps its status but has no body, which `decode_envelope` then treats as
  // an invalid answer.
  if (outcome == CURLE_OK) answer.body = std::move(body);
  return answer;
}

Result<AccountHttpClient> account_http_client(const ServiceOptions& options) {
  // A failed global initialisation is reported as the service being unreachable.
  if (!curl_ready()) return fail(kCannotReachService);
  return AccountHttpClient(options.ca_file, options.time_limit);
}

Result<std::string> account_base_url(const ServiceOptions& options) {
  return check_base_url(options.origin);
}

}  // namespace quorl::account

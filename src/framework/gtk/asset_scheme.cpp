/*
 * Answers every request for the application's own scheme from the asset provider. WebKit calls
 * serve from the main loop; serve asks the AssetServer for a response and hands it to finish,
 * which turns the body, status and headers into a WebKit response. The AssetServer is created once
 * at registration and owned by the web context, which deletes it through the destroy callback
 * given with the scheme.
 */
#include "framework/gtk/asset_scheme.h"

#include "framework/gtk/g_handles.h"
#include "framework/shared/asset_serving.h"
#include "framework/shared/page_origin.h"

namespace quorl::fw::gtk {
namespace {

// The body is moved onto the heap so the GBytes can wrap its bytes without a copy. The free
// function deletes that string once the last reference to the bytes is dropped.
void finish(WebKitURISchemeRequest* request, AssetResponse response) {
  auto* body = new std::string(std::move(response.body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      body));
  GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes.get()));
  GObjectPtr<WebKitURISchemeResponse> reply(webkit_uri_scheme_response_new(
      stream.get(), static_cast<gint64>(g_bytes_get_size(bytes.get()))));
  webkit_uri_scheme_response_set_status(reply.get(), response.status, response.reason.c_str());

  // WebKitGTK drops a content type set on its own once custom headers are set, so the type
  // travels inside the headers like every other field.
  SoupHeadersPtr headers(soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE));
  for (const auto& [name, value] : response.headers)
    soup_message_headers_append(headers.get(), name.c_str(), value.c_str());
  // The headers are released rather than unreffed because the response keeps them from here on.
  webkit_uri_scheme_response_set_http_headers(reply.get(), headers.release());

  webkit_uri_scheme_request_finish_with_response(request, reply.get());
}

void serve(WebKitURISchemeRequest* request, gpointer data) {
  const auto& server = *static_cast<const AssetServer*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  // A request without a path is served as the root "/".
  finish(request, server.serve(path ? path : "/"));
}

}  // namespace

void register_asset_scheme(WebKitWebContext* context, std::shared_ptr<AssetProvider> assets,
                           std::string policy) {
  const std::string scheme(kAppScheme);
  auto* server = new AssetServer(std::move(assets), policy);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, server, [](gpointer data) {
    delete static_cast<AssetServer*>(data);
  });
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace quorl::fw::gtk

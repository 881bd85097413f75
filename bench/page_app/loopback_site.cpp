#include "page_app/loopback_site.h"

#include "app/app_context.h"

namespace quorl::bench {

LoopbackSite::LoopbackSite(std::shared_ptr<const fw::AssetProvider> pages)
    : assets_(std::move(pages), app::embedded_config().content_security_policy) {}

LoopbackSite::~LoopbackSite() {
  // Only a started site has a listening thread; without start() there is nothing to stop or join.
  if (!thread_.joinable()) return;
  server_.stop();
  thread_.join();
}

void LoopbackSite::answer(std::string_view path, Handler handler) {
  server_.Get(std::string(path), std::move(handler));
}

Status LoopbackSite::start() {
  // This route is added last, so paths given to answer() before start() are matched first, because
  // httplib tries its GET routes in the order they were added.
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    auto asset = assets_.serve(request.path);
    response.status = asset.status;
    // httplib sets the type with the content; every other header goes as it is.
    std::string type = "application/octet-stream";
    for (auto& [name, value] : asset.headers) {
      if (name == "Content-Type")
        type = std::move(value);
      else
        response.set_header(name, value);
    }
    response.set_content(std::move(asset.body), type);
  });
  // The system picks the port, and a non-positive answer means nothing was bound.
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) return fail("cannot listen on 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  return {};
}

std::string LoopbackSite::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace quorl::bench
